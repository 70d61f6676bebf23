#pragma once

#include "CLookAndFeel.h"
#include "DeviceDialogs.h"
#include "ImageClippingLed.h"
#include "ManuelOverWriteBtn.h"
#include "MeterImages.h"
#include "MeterNadel.h"
#include "MeterNadelSchatten.h"
#include "Modi.h"
#include "PictureLoader.h"
#include "Rahmen.h"
#include "WindowPictures.h"
#include "core/KnobIndex.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

class CallHome;
class GlobalData;
class Knob;
class MousePopUpMenue;
class MyImageButton;
class PresetMain;
class ProductConstants;
class VellmorinProcessor;

// The plug-in window: a bitmap replica of the unit's front panel with the processor's knobs on
// it, the VU needles, clip and moved-by-hand LEDs, program strips and meter faces, the
// loading spinner, the no-device view with its address entry, and the preset page. The host
// creates and deletes it, several times over one processor's life.
//
// Construction, layout and the destructor live here; the pictures it asks its loader for and
// takes from it VellmorinEditorPictures.cpp, the timer that switches the views and mirrors
// the unit VellmorinEditorTimer.cpp, paint and the visibility of each view
// VellmorinEditorPaint.cpp, the buttons, the knob callback and the work off the message
// thread VellmorinEditorActions.cpp. Message thread only.
//
// The editor owns none of the processor's objects: the knobs and bypass buttons are only its
// children while it exists, and its worker (the picture loader) runs as one of the
// processor's workers, holding nothing of the editor, and hands its pictures over through an
// asynchronous call that finds the editor gone when it has closed. So closing never waits.
class VellmorinEditor : public juce::AudioProcessorEditor,
                        private juce::Timer,
                        private juce::Slider::Listener,
                        private juce::Button::Listener
{
public:
    enum ViewMode
    {
        ViewStart = 1,
        ViewLoading = 2,
        ViewStereo = 4,
        ViewNoDevice = 5,
        ViewPresets = 30,
        ViewDualMono = 80
    };

    static constexpr int baseWidth = 800;
    static constexpr int baseHeight = 219;
    static constexpr int faceCount = 22;     // meter faces 1 to 21 and the status face 22
    static constexpr int statusFaceNumber = 22;
    static constexpr int stripCount = 11;    // program strips 1 to 11
    static constexpr int spinnerSide = 150;
    static constexpr float largestGuiSize = 5.0f;

    explicit VellmorinEditor (VellmorinProcessor& processor);
    ~VellmorinEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void parentHierarchyChanged() override;

    int GetViewMode() const noexcept { return viewMode; }
    void SetViewMode (int mode);

    GlobalData* GetGlobalData() const noexcept { return globalData; }
    const ProductConstants* GetGlobalSettings() const noexcept { return globalSettings; }

    // The GUI size as the window uses it: the stored setting, kept within the settings
    // window's range so that no file can make the window huge or negative.
    float GuiSize() const;
    int Scaled (int base) const;

    bool ImagesLoading() const noexcept { return imagesLoading; }
    // The pictures the panel shows now; nothing before the loader's first hand-over.
    const WindowPictures::Panel* GetPanelPictures() const noexcept { return panelPictures.get(); }
    // Where the window draws its pictures at its present layout.
    const WindowPictures::Sizes& GetPictureSizes() const noexcept { return layoutSizes; }

    // Children the tests look at.
    juce::TextButton& GetPresetsButton() noexcept { return presetsButton; }
    juce::TextButton& GetHomeButton() noexcept { return homeButton; }
    PresetMain& GetPresetPage() noexcept { return *presetMain; }
    juce::TextButton& GetDualMonoButton() noexcept { return dualMonoButton; }
    juce::TextButton& GetStereoButton() noexcept { return stereoButton; }
    juce::TextButton& GetOkButton (int i) noexcept { return *okButtons[(size_t) i]; }
    juce::TextEditor& GetIpEditor (int i) noexcept { return *ipEditors[(size_t) i]; }
    juce::Label& GetIpDigitLabel (int i) noexcept { return *ipDigitLabels[(size_t) i]; }
    juce::Label& GetMacDigitLabel (int i) noexcept { return *macDigitLabels[(size_t) i]; }
    Knob& GetLoadingSpinner() noexcept { return *loadingSpinner; }
    MeterImages& GetMeterFace (bool top, int k) noexcept { return *(top ? meterFacesTop : meterFacesBottom)[(size_t) k]; }
    Modi& GetProgramStrip (bool top, int k) noexcept { return *(top ? programDisplayTop : programDisplayBottom)[(size_t) k]; }
    ImageClippingLed& GetClipLed (int place, bool danger) noexcept;
    ManuelOverWriteBtn& GetOverwriteLed (int i) noexcept { return *overwriteLeds[(size_t) i]; }
    MeterNadel& GetNeedle (bool top) noexcept { return top ? needleTop : needleBottom; }
    MousePopUpMenue& GetPopUpMenu() noexcept { return *popUpMenu; }

private:
    // Construction (VellmorinEditor.cpp).
    void CreateLabels();
    void CreateViewButtons();
    void CreateDisplayWidgets();
    void AddKnobsAndEntry();
    void StartUpdateCheck();

    // The pictures (VellmorinEditorPictures.cpp).
    PictureLoader::Deliveries PictureDeliveries();
    WindowPictures::Sizes PictureSizesAt (float guiSize) const;
    bool WantsSpinner() const;
    void WantPictures();
    void TakePanelPictures (std::shared_ptr<const WindowPictures::Panel> pictures);
    void ShowPanelPictures();
    void FinishOpening();
    void TakeSpinner (std::shared_ptr<const WindowPictures::Spinner> spinner);
    void ReleaseSpinner();
    void TakePresetBackground (std::shared_ptr<const WindowPictures::PresetBackground> background);

    // Closing inside a plug-in wrapper's window (VellmorinEditor.cpp).
    void LeaveTheVst2WrappersWindowEarly();

    // Layout (VellmorinEditor.cpp).
    void PlaceKnobsAndEntry();
    void PlacePanel();
    void PlaceAddressLabels();
    juce::Rectangle<int> ScaledRect (int x, int y, int w, int h) const;
    int ScaledSum (int base, int scaledPart) const;

    // The timer (VellmorinEditorTimer.cpp).
    void timerCallback() override;
    void StepSpinner();
    void ShowProgramStrips();
    void StepLoadingView();
    void StepStereoView();
    void StepDualMonoView();
    void SwitchToDualMono();
    void SwitchToStereo();
    void ApplyReceivedValue (int index);
    void CatchUpReleasedKnobs();
    void StereoKnobPass();
    void DualMonoKnobPass();
    void ShowOverwriteLeds (int count);
    void TurnNeedle (juce::Component& needle, float vuValue) const;
    void SwitchClipLeds (bool dualMono);
    void ApplyKnobResolution();

    // Paint and the visibility of each view (VellmorinEditorPaint.cpp).
    void PaintLoadingBranch (juce::Graphics& g);
    void PaintSpinnerPlaceholder (juce::Graphics& g) const;
    void ApplyLoadingView();
    void ApplyStereoView();
    void ApplyDualMonoView();
    void ApplyNoDeviceView();
    void PlaceProgramStrips();
    bool TestStatusFace (bool dualMono);
    void ShowFaces (bool lowerToBack);
    void ShowPanelControls();
    void ShowPresetView();
    void HideSettingsControls();
    void SetPanelVisible (bool visible);
    void SetAddressLabelsVisible (bool visible);
    void SetNeedlesVisible (bool top, bool bottom);
    void SetClipLedsVisible (bool visible);
    void SetFacesVisible (bool visible);
    void SetStripsVisible (bool visible);
    void SetKnobsVisible (int first, int last, bool visible);
    void SetEntryVisible (bool visible);
    void DrawFrontPlates (juce::Graphics& g, bool bothRows);

    // Buttons, knob callback and the two small requests to the unit (VellmorinEditorActions.cpp).
    void buttonClicked (juce::Button* button) override;
    void sliderValueChanged (juce::Slider* slider) override;
    void ConfirmAddress();
    void ShowDeviceMac();
    void SendDBackId();
    void ShowMacText (const std::string& reply);

    // The device dialogs the unit search asks for (VellmorinEditorDialogs.cpp). Each opens and
    // returns; the answer goes to the instance, whether or not this window still exists.
    using AlertMoreThenOneDevice_Callback = DeviceDialogs::ChooserAnswer;
    using AlertWrongSerialMoreDevices_Callback = DeviceDialogs::ChooserAnswer;
    void OpenRequestedDialogs();
    void AlertMoreThenOneDevice();
    void AlertWrongSerialMoreDevices();
    void AlertWrongSerialOneDevice();
    void AlertAllDevicesOccupied();
    void OpenChooser (DeviceDialogs::Holder holder, const juce::String& title, const juce::String& message,
                      const juce::StringArray& items, bool withCancel, juce::LookAndFeel* look);
    DeviceDialogs::Instance DialogInstance() const;
    std::vector<std::string> OfferedAddresses() const;
    juce::StringArray AddressItems() const;
    void StepNoDeviceView();

    Knob* KnobAt (int index) const;

    VellmorinProcessor& owner;
    GlobalData* const globalData;
    const ProductConstants* const globalSettings;

    // Looks and feels first: they outlive every component that uses them.
    juce::LookAndFeel_V3 okLookAndFeel;
    CLookAndFeel buttonLookAndFeel;

    std::unique_ptr<PresetMain> presetMain;
    juce::ToggleButton zeroPresetToggle { "new toggle button" };
    juce::Label zeroPresetLabel { "new label" };
    MeterNadel needleTop { 0xff000000 }, needleBottom { 0xff000000 };
    MeterNadelSchatten needleShadowTop, needleShadowBottom;
    std::unique_ptr<ImageClippingLed> inWarningTop, inWarningBottom, inDangerTop, inDangerBottom;
    std::unique_ptr<ImageClippingLed> outWarningTop, outWarningBottom, outDangerTop, outDangerBottom;
    std::unique_ptr<Knob> loadingSpinner;
    juce::Label infoLabel { "new label", "label text" };
    juce::Label statusLabel { "new label" };
    std::array<std::unique_ptr<juce::Label>, 4> ipDigitLabels;
    std::array<std::unique_ptr<juce::Label>, 6> macDigitLabels;
    juce::TextButton presetsButton { "new button" }, homeButton { "new button" };
    juce::TextButton dualMonoButton { "btnDualMono" }, stereoButton { "btnStereo" };
    std::array<std::unique_ptr<MeterImages>, faceCount + 1> meterFacesTop, meterFacesBottom;
    std::array<std::unique_ptr<Modi>, stripCount + 1> programDisplayTop, programDisplayBottom;
    Rahmen frameTop, frameBottom, frontPlate;
    std::array<std::unique_ptr<ManuelOverWriteBtn>, 20> overwriteLeds;
    std::array<std::unique_ptr<juce::Label>, 5> messageLabels;
    std::array<std::unique_ptr<juce::TextEditor>, 4> ipEditors;
    std::array<std::unique_ptr<juce::TextButton>, 2> okButtons;

    // Shown now; each set is shared with the process's other windows of the same size.
    std::shared_ptr<const WindowPictures::Panel> panelPictures;
    std::shared_ptr<const WindowPictures::Spinner> spinnerPicture;
    std::shared_ptr<const WindowPictures::PresetBackground> presetPagePicture;
    WindowPictures::Sizes layoutSizes;   // where the present layout draws its pictures
    bool presetPageOpened = false;       // the background is wanted from then on

    int viewMode = ViewStart;
    bool imagesLoading = true;
    bool refreshVisibility = false;
    std::array<bool, KnobTable::sharedSlotCount> valueHeldBack {};   // came while its knob was dragged
    float spinnerPosition = 0.0f;
    float lastModeValue = 99.0f;

    // This editor's own paint state: two instances' windows never undo each other's face.
    int lastPaintedView = 0;
    bool visibilityPending = false;
    bool statusFaceShown = false;

    // Whether the timer last switched each clip LED on, by layout: a lit LED comes back after
    // a view change.
    std::array<bool, 4> stereoLedsLit {};
    std::array<bool, 8> dualMonoLedsLit {};

    PictureLoader pictureLoader;
    // The window a plug-in wrapper shows this editor in; it is gone once the wrapper deletes it.
    juce::Component::SafePointer<juce::Component> wrappersWindow;
    const std::shared_ptr<CallHome> callHome;

    // Listens to the window and every child in it; it goes before any of them.
    std::unique_ptr<MousePopUpMenue> popUpMenu;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VellmorinEditor)
};
