// The window: it builds its views, lays them out, and gives the view it shows its turn in
// paint and in the timer; the buttons that switch views are its own.
#include "VellmorinEditor.h"

#include "MousePopUpMenue.h"
#include "ui/GuiScale.h"

#include <algorithm>
#include <cmath>

#include "UpdateBoxes.h"
#include "core/GlobalData.h"
#include "core/KnobIndex.h"
#include "core/Log.h"
#include "core/ProductConstants.h"
#include "link/CallHome.h"
#include "plugin/VellmorinProcessor.h"
#include "presets/PresetMain.h"
#include "ui/Knob.h"
#include "ui/MyImageButton.h"

namespace
{
constexpr int editorTimerMs = 10;

void styleViewButton (juce::TextButton& button, const juce::String& text, juce::uint32 onColour)
{
    button.setButtonText (text);
    button.setConnectedEdges (juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight
                              | juce::Button::ConnectedOnTop | juce::Button::ConnectedOnBottom);
    button.setColour (juce::TextButton::buttonColourId, juce::Colours::black);
    button.setColour (juce::TextButton::buttonOnColourId, juce::Colour (onColour));
    button.setColour (juce::TextButton::textColourOffId, juce::Colours::white);
    button.setColour (juce::TextButton::textColourOnId, juce::Colours::white);
}
}   // namespace

//==============================================================================
// Children stack in the order they are added: each view's widgets go in where their pictures
// must lie above or below another view's.
VellmorinEditor::VellmorinEditor (VellmorinProcessor& processorToShow)
    : juce::AudioProcessorEditor (processorToShow),
      owner (processorToShow),
      globalData (processorToShow.GetGlobalData()),
      globalSettings (processorToShow.GetGlobalSettings()),
      pictureLoader ([this] (std::function<void()> body) { return owner.StartWorker (std::move (body)); },
                     PictureDeliveries()),
      callHome (std::make_shared<CallHome> (globalData, globalSettings, UpdateBoxes::Create()))
{
    CreatePresetView();
    CreateNeedles();
    CreateAddressDigits();
    CreateLoadingView();
    CreateViewButtons();
    CreatePanel();
    CreateAddressEntry();

    StartUpdateCheck();
    setSize (baseWidth, baseHeight);
    WantPictures();

    popUpMenu = std::make_unique<MousePopUpMenue> (DialogInstance(), [this] (std::function<void()> body)
                                                   { return owner.StartWorker (std::move (body)); });
    addMouseListener (popUpMenu.get(), true);

    startTimer (editorTimerMs);
}

VellmorinEditor::~VellmorinEditor()
{
    LeaveTheVst2WrappersWindowEarly();
    FinishTheModalStatesTheVst2WrapperEnded();

    // The loader holds nothing of the editor; this only tells it that nobody waits any more.
    pictureLoader.close();
    stopTimer();

    removeMouseListener (popUpMenu.get());
    popUpMenu.reset();

    for (int i = 0; i <= KnobMixL; ++i)
        if (auto* knob = KnobAt (i))
            knob->removeListener (this);
    // The instance keeps its knobs; their frames are this window's and go with it.
    for (int j = 0; j < globalSettings->GetKnobCount(); ++j)
        if (auto* knob = KnobAt (j); knob != nullptr && j != KnobMeterL)
            knob->setFilmstrip ({}, 0);

    owner.SetEditorClosed();
}

// JUCE's VST2 wrapper on Linux hands the message loop back to a thread of its own before its
// window leaves the desktop; that thread may then repaint the window while the host's thread
// destroys it. The wrapper takes this editor out of its window first and deletes the window
// right after, so the window is taken off the desktop here, on the host's thread, before the
// hand-over.
void VellmorinEditor::LeaveTheVst2WrappersWindowEarly()
{
    if (owner.wrapperType == juce::AudioProcessor::wrapperType_VST && wrappersWindow != nullptr
        && wrappersWindow->isOnDesktop())
        wrappersWindow->removeFromDesktop();
}

// As it deletes the window, the same wrapper ends the modal state of a chooser still open,
// and JUCE finishes an ended modal state later, from the message loop: on the thread the
// loop is handed to, while the host's thread still takes the wrapper's window apart and reads
// the modal state and the focus for it. That last step is taken here, on the host's thread,
// so the hand-over finds nothing of it left to do. JUCE keeps the modal manager's updater a
// private base, which only a C-style cast reaches.
void VellmorinEditor::FinishTheModalStatesTheVst2WrapperEnded()
{
    if (owner.wrapperType != juce::AudioProcessor::wrapperType_VST)
        return;
    if (auto* modalManager = juce::ModalComponentManager::getInstanceWithoutCreating())
        ((juce::AsyncUpdater*) modalManager)->handleUpdateNowIfNeeded();
}

void VellmorinEditor::parentHierarchyChanged()
{
    if (auto* parent = getParentComponent())
        wrappersWindow = parent;
}

void VellmorinEditor::CreateViewButtons()
{
    styleViewButton (presetsButton, "Presets", 0xffbababa);
    styleViewButton (homeButton, "Home", 0xffababab);
    styleViewButton (dualMonoButton, "DualMono", 0xffababab);
    styleViewButton (stereoButton, "Stereo", 0xffababab);
    for (auto* button : { &presetsButton, &homeButton, &dualMonoButton, &stereoButton })
    {
        addAndMakeVisible (*button);
        button->addListener (this);
    }
}

// The day's update check runs as the instance's work: closing the window neither waits for
// it nor cuts it short (the day's stamp is already written when it asks), and the instance's
// close ends it at once.
void VellmorinEditor::StartUpdateCheck()
{
    const auto product = globalSettings->GetProductName();
    owner.StartWorker (
        [check = callHome, product]
        {
            VELLMORIN_LOG (0, "Call Home Thread started", product);
            check->calling();
            VELLMORIN_LOG (0, "Call Home Thread ended", product);
        });
}

//==============================================================================
float VellmorinEditor::GuiSize() const
{
    const auto size = globalData->GetGuiSize();
    return std::isfinite (size) ? juce::jlimit (0.0f, largestGuiSize, size) : 0.0f;
}

int VellmorinEditor::Scaled (int base) const
{
    return GuiScale::scaled (base, GuiSize());
}

// A few places of the panel scale by a number other than their base: base + part·s.
int VellmorinEditor::ScaledSum (int base, int scaledPart) const
{
    return (int) ((float) base + (float) scaledPart * GuiSize());
}

juce::Rectangle<int> VellmorinEditor::ScaledRect (int x, int y, int w, int h) const
{
    return { Scaled (x), Scaled (y), Scaled (w), Scaled (h) };
}

Knob* VellmorinEditor::KnobAt (int index) const
{
    return owner.GetKnob (index);
}

DeviceDialogs::Instance VellmorinEditor::DialogInstance() const
{
    const auto link = owner.SharedLinkObjects();
    return { link.globalData, link.tcpip, link.constants };
}

//==============================================================================
void VellmorinEditor::resized()
{
    const float s = GuiSize();
    const int height = viewMode == ViewDualMono ? 2 * baseHeight : baseHeight;
    const int width = Scaled (baseWidth), scaledHeight = Scaled (height);
    if (getWidth() != width || getHeight() != scaledHeight)
    {
        setSize (width, scaledHeight);   // runs resized again at once
        return;
    }

    buttonLookAndFeel.setScale (s);
    PlaceLoadingView();
    PlaceKnobs();
    PlaceAddressEntry();
    PlacePresetView();
    PlacePanel();
    PlaceViewButtons();
    PlaceAddressDigits();

    layoutSizes = PictureSizesAt (s);
    WantPictures();

    // The layout shows the lower Mode knob and brings panel controls forward; the page
    // hides them again on its next paint.
    if (viewMode == ViewPresets)
    {
        refreshVisibility = true;
        repaint();
    }
}

// In front of the panel: the view's switch at the left, Presets or Home at the right.
void VellmorinEditor::PlaceViewButtons()
{
    presetsButton.setBounds (ScaledRect (743, 7, 50, 15));
    presetsButton.toFront (false);
    auto& modeButton = viewMode == ViewDualMono ? stereoButton : dualMonoButton;
    modeButton.setBounds (ScaledRect (685, 7, 50, 15));
    modeButton.toFront (false);
    if (viewMode == ViewPresets)
    {
        homeButton.setBounds (ScaledRect (743, 7, 50, 15));
        homeButton.toFront (false);
    }
}

void VellmorinEditor::SetViewMode (ViewMode mode)
{
    viewMode = mode;
    globalData->SetViewMode (mode);
    refreshVisibility = true;
    if (mode == ViewStereo)
        globalData->SetRepaintRequest (true);
}

//==============================================================================
// Paint draws the background of the view on every call; once per change of view (or when
// asked) the view also applies which children it shows and in what order.
void VellmorinEditor::paint (juce::Graphics& g)
{
    statusLabel.setColour (juce::Label::backgroundColourId, juce::Colours::white);
    statusLabel.setColour (juce::Label::textColourId, juce::Colours::black);

    if (viewMode != lastPaintedView || refreshVisibility)
    {
        lastPaintedView = viewMode;
        refreshVisibility = false;
        visibilityPending = true;
    }

    if (imagesLoading)
        PaintOpening (g);
    else if (viewMode == ViewStart)
        g.fillAll (juce::Colours::white);   // an opaque window leaves no stale pixels behind
    else if (viewMode == ViewLoading)
        PaintLoadingView (g);
    else if (viewMode == ViewStereo)
        PaintStereoView (g);
    else if (viewMode == ViewDualMono)
        PaintDualMonoView (g);
    else if (viewMode == ViewNoDevice)
        PaintNoDeviceView (g);
    else if (viewMode == ViewPresets)
        PaintPresetView (g);

    visibilityPending = false;
}

// The editor's one polling loop: it takes the requests that the processor and the device link
// leave in GlobalData, and lets the view it shows follow the unit.
void VellmorinEditor::timerCallback()
{
    if (imagesLoading)
    {
        StepSpinner();
        WantPictures();
        return;
    }

    if (globalData->CheckRepaintRequest())
        repaint();

    if (globalData->CheckFpsChanged())
        startTimer (std::max (1, globalData->GetFrameInterval()));

    if (globalData->CheckResizeRequest())
        resized();

    DeviceDialogs::OpenRequested (DialogInstance(), owner.GetBroadcaster());

    // The device link lost the unit while this window showed the panel.
    if (globalData->CheckShowNoDeviceView())
        SetViewMode (ViewNoDevice);

    SendDBackId();
    ShowChangedProgramStrip();

    switch (viewMode)
    {
        case ViewLoading: StepLoadingView(); break;
        case ViewNoDevice: StepNoDeviceView(); break;
        case ViewStereo: StepStereoView(); break;
        case ViewDualMono: StepDualMonoView(); break;
        default: break;
    }

    // After the view has changed, so that the loading view never shows without its spinner.
    WantPictures();
}

//==============================================================================
void VellmorinEditor::buttonClicked (juce::Button* button)
{
    if (button == okButtons[0].get())
        ConfirmAddress();
    else if (button == &dualMonoButton)
        SwitchToDualMono();
    else if (button == &stereoButton)
        SwitchToStereo();
    else if (button == &presetsButton || button == &homeButton)
    {
        SetViewMode (button == &presetsButton ? ViewPresets : ViewStereo);
        resized();
        repaint();
    }
    // The second "OK" and the zero-preset switch do nothing here.
}
