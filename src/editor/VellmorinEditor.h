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
#include "core/PanelGeometry.h"
#include "core/ViewMode.h"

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
// Its files follow what the engineer sees. VellmorinEditor.cpp is the window: construction,
// layout, the buttons, and the paint and timer that hand each view its turn. The panel, in
// stereo and dual mono, is VellmorinEditorPanel.cpp (its widgets, layouts and the switch
// between them), VellmorinEditorPanelLive.cpp (knobs, needles and LEDs following the unit) and
// VellmorinEditorStatusFace.cpp (Mode 11's page of the unit's addresses); the no-device view
// is VellmorinEditorAddressEntry.cpp, the loading view VellmorinEditorLoading.cpp, the preset
// page VellmorinEditorPresetView.cpp, and the pictures the window asks its loader for
// VellmorinEditorPictures.cpp. Message thread only.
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
    static constexpr int baseWidth = PanelGeometry::rowWidth;
    static constexpr int baseHeight = PanelGeometry::rowHeight;
    static constexpr int faceCount = 22;   // meter faces 1 to 21 and the status face 22
    static constexpr int statusFaceNumber = 22;
    static constexpr int stripCount = 11;   // program strips 1 to 11
    static constexpr int spinnerSide = 150;
    static constexpr float largestGuiSize = 5.0f;

    explicit VellmorinEditor (VellmorinProcessor& processor);
    ~VellmorinEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void parentHierarchyChanged() override;

    ViewMode GetViewMode() const noexcept { return viewMode; }
    void SetViewMode (ViewMode mode);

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
    MeterImages& GetMeterFace (bool top, int k) noexcept
    {
        return *(top ? meterFacesTop : meterFacesBottom)[(size_t) k];
    }
    Modi& GetProgramStrip (bool top, int k) noexcept
    {
        return *(top ? programDisplayTop : programDisplayBottom)[(size_t) k];
    }
    ImageClippingLed& GetClipLed (int place, bool danger) noexcept;
    ManuelOverWriteBtn& GetOverwriteLed (int i) noexcept { return *overwriteLeds[(size_t) i]; }
    MeterNadel& GetNeedle (bool top) noexcept { return top ? needleTop : needleBottom; }
    MousePopUpMenue& GetPopUpMenu() noexcept { return *popUpMenu; }

private:
    // The window (VellmorinEditor.cpp).
    void CreateViewButtons();
    void PlaceViewButtons();
    void StartUpdateCheck();
    void LeaveTheVst2WrappersWindowEarly();
    void FinishTheModalStatesTheVst2WrapperEnded();
    void timerCallback() override;
    void buttonClicked (juce::Button* button) override;
    DeviceDialogs::Instance DialogInstance() const;
    juce::Rectangle<int> ScaledRect (int x, int y, int w, int h) const;
    int ScaledSum (int base, int scaledPart) const;

    // The panel's widgets, layouts and views (VellmorinEditorPanel.cpp).
    void CreateNeedles();
    void CreatePanel();
    void PlaceKnobs();
    void PlacePanel();
    void PaintStereoView (juce::Graphics& g);
    void PaintDualMonoView (juce::Graphics& g);
    void ApplyStereoView();
    void ApplyDualMonoView();
    void StepStereoView();
    void StepDualMonoView();
    void SwitchToDualMono();
    void SwitchToStereo();
    void ShowProgramStrip (int program, bool dualMono);
    void ShowChangedProgramStrip();
    void PlaceProgramStrips();
    void ShowFaces (bool lowerToBack);
    void ShowPanelControls();
    void PutMeterKnobBehindStrip();
    void HideSettingsControls();
    void DrawFrontPlates (juce::Graphics& g, bool bothRows);
    void SetPanelVisible (bool visible);
    void SetNeedlesVisible (bool top, bool bottom);
    void SetClipLedsVisible (bool visible);
    void SetFacesVisible (bool visible);
    void SetStripsVisible (bool visible);
    void SetKnobsVisible (int first, int last, bool visible);

    // The panel following the unit (VellmorinEditorPanelLive.cpp).
    void sliderValueChanged (juce::Slider* slider) override;
    void ApplyReceivedValue (int index);
    void CatchUpReleasedKnobs();
    void StereoKnobPass();
    void DualMonoKnobPass();
    void FollowLowerModeKnob();
    void ShowOverwriteLeds (int count);
    void TurnNeedle (juce::Component& needle, float vuValue) const;
    void SwitchClipLeds (bool dualMono);
    void ApplyKnobResolution();

    // Mode 11's status face with the unit's addresses, and the meter face the unit shows
    // (VellmorinEditorStatusFace.cpp).
    void CreateAddressDigits();
    void PlaceAddressDigits();
    bool TestStatusFace (bool dualMono);
    void SetAddressDigitsVisible (bool visible);
    void ShowDeviceMac();
    void ShowMacText (const std::string& reply);
    void SendDBackId();

    // The no-device view (VellmorinEditorAddressEntry.cpp).
    void CreateAddressEntry();
    void PlaceAddressEntry();
    void PaintNoDeviceView (juce::Graphics& g);
    void ApplyNoDeviceView();
    void StepNoDeviceView();
    void ConfirmAddress();
    void SetEntryVisible (bool visible);

    // The loading view and the window's opening (VellmorinEditorLoading.cpp).
    void CreateLoadingView();
    void PlaceLoadingView();
    void PaintOpening (juce::Graphics& g);
    void PaintLoadingView (juce::Graphics& g);
    void PaintSpinnerPlaceholder (juce::Graphics& g) const;
    void ApplyLoadingView();
    void StepLoadingView();
    void StepSpinner();

    // The preset page (VellmorinEditorPresetView.cpp).
    void CreatePresetView();
    void PlacePresetView();
    void PaintPresetView (juce::Graphics& g);
    void ShowPresetView();

    // The pictures (VellmorinEditorPictures.cpp).
    PictureLoader::Deliveries PictureDeliveries();
    WindowPictures::Sizes PictureSizesAt (float guiSize) const;
    bool WantsSpinner() const;
    void WantPictures();
    bool TakePanelPictures (std::shared_ptr<const WindowPictures::Panel> pictures);
    void ShowPanelPictures();
    void FinishOpening();
    bool TakeSpinner (std::shared_ptr<const WindowPictures::Spinner> spinner);
    void ReleaseSpinner();
    bool TakePresetBackground (std::shared_ptr<const WindowPictures::PresetBackground> background);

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

    ViewMode viewMode = ViewStart;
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
