#include "VellmorinEditor.h"

#include "ui/GuiScale.h"
#include "MousePopUpMenue.h"

#include <cmath>

#include "core/Artwork.h"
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
constexpr int spinnerKnobIndex = 50;
constexpr float addressFontBase = 6.0f;

// "Courier New" is missing on many systems, and a missing face draws nothing at all: the
// unit's address digits fall back to the platform's own monospaced face.
juce::String addressTypeface()
{
    static const juce::String name = juce::Font::findAllTypefaceNames().contains ("Courier New")
                                         ? juce::String ("Courier New")
                                         : juce::Font::getDefaultMonospacedFontName();
    return name;
}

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
} // namespace

//==============================================================================
VellmorinEditor::VellmorinEditor (VellmorinProcessor& processorToShow)
    : juce::AudioProcessorEditor (processorToShow),
      owner (processorToShow),
      globalData (processorToShow.GetGlobalData()),
      globalSettings (processorToShow.GetGlobalSettings()),
      frameTop (globalData),
      frameBottom (globalData),
      frontPlate (globalData),
      pictureLoader ([this] (std::function<void()> body) { return owner.StartWorker (std::move (body)); }, PictureDeliveries()),
      callHome (std::make_shared<CallHome> (globalData, globalSettings))
{
    presetMain = std::make_unique<PresetMain> (globalSettings, globalData);
    addAndMakeVisible (*presetMain);

    addAndMakeVisible (zeroPresetToggle);
    zeroPresetToggle.addListener (this);
    zeroPresetLabel.setText ("Ignore zero Preset from ProTools when a session loads\n", juce::dontSendNotification);
    addAndMakeVisible (zeroPresetLabel);
    zeroPresetLabel.setFont (juce::Font (15.0f, juce::Font::plain).withTypefaceStyle ("Regular"));
    zeroPresetLabel.setJustificationType (juce::Justification::centredLeft);
    zeroPresetLabel.setEditable (false, false, false);

    CreateDisplayWidgets();
    CreateLabels();
    CreateViewButtons();

    for (int row = 0; row < 2; ++row)
        addAndMakeVisible (owner.GetBypassButton (row));
    for (int k = 1; k <= faceCount; ++k)
        addAndMakeVisible (*(meterFacesTop[(size_t) k] = std::make_unique<MeterImages>()));
    for (int k = 1; k <= faceCount; ++k)
        addAndMakeVisible (*(meterFacesBottom[(size_t) k] = std::make_unique<MeterImages>()));
    for (int k = 1; k <= stripCount; ++k)
    {
        addAndMakeVisible (*(programDisplayTop[(size_t) k] = std::make_unique<Modi>()));
        addAndMakeVisible (*(programDisplayBottom[(size_t) k] = std::make_unique<Modi>()));
    }

    for (auto* led : { inWarningTop.get(), inWarningBottom.get(), inDangerTop.get(), inDangerBottom.get(),
                       outWarningTop.get(), outWarningBottom.get(), outDangerTop.get(), outDangerBottom.get() })
        addAndMakeVisible (*led);

    addAndMakeVisible (frameTop);
    addAndMakeVisible (frameBottom);
    addAndMakeVisible (frontPlate);

    AddKnobsAndEntry();

    StartUpdateCheck();
    setSize (baseWidth, baseHeight);
    WantPictures();

    popUpMenu = std::make_unique<MousePopUpMenue> (DialogInstance());
    addMouseListener (popUpMenu.get(), true);

    startTimer (editorTimerMs);
}

VellmorinEditor::~VellmorinEditor()
{
    LeaveTheVst2WrappersWindowEarly();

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
    if (owner.wrapperType == juce::AudioProcessor::wrapperType_VST && wrappersWindow != nullptr && wrappersWindow->isOnDesktop())
        wrappersWindow->removeFromDesktop();
}

void VellmorinEditor::parentHierarchyChanged()
{
    if (auto* parent = getParentComponent())
        wrappersWindow = parent;
}

void VellmorinEditor::CreateDisplayWidgets()
{
    for (auto* needle : std::initializer_list<juce::Component*> { &needleTop, &needleBottom, &needleShadowTop, &needleShadowBottom })
        addAndMakeVisible (needle);

    // Each row gets pictures of its own.
    const auto led = [] (Artwork::Id id) { return std::make_unique<ImageClippingLed> (Artwork::load (id)); };
    inWarningTop = led (Artwork::Id::inputClipWarning);
    inWarningBottom = led (Artwork::Id::inputClipWarning);
    inDangerTop = led (Artwork::Id::inputClipDanger);
    inDangerBottom = led (Artwork::Id::inputClipDanger);
    outWarningTop = led (Artwork::Id::outputClipWarning);
    outWarningBottom = led (Artwork::Id::outputClipWarning);
    outDangerTop = led (Artwork::Id::outputClipDanger);
    outDangerBottom = led (Artwork::Id::outputClipDanger);

    loadingSpinner = std::make_unique<Knob> (spinnerKnobIndex);
    loadingSpinner->setRange (0.0, 1.0);
    loadingSpinner->setValue (0.0, juce::dontSendNotification);
    loadingSpinner->setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    loadingSpinner->setInterceptsMouseClicks (false, false);
}

void VellmorinEditor::CreateLabels()
{
    addAndMakeVisible (infoLabel);
    infoLabel.setFont (juce::Font (15.0f));
    infoLabel.setJustificationType (juce::Justification::centredLeft);
    infoLabel.setEditable (false, false, false);
    infoLabel.setVisible (false);

    addAndMakeVisible (statusLabel);
    statusLabel.setFont (juce::Font (15.0f).withTypefaceStyle ("Regular"));
    statusLabel.setJustificationType (juce::Justification::topLeft);
    statusLabel.setEditable (false, false, false);

    const char* ipTexts[] = { "1 9 2\n", "1 6 8\n", "1 7 8\n", "1 0 1" };
    const char* macTexts[] = { "A B", "C D\n", "E F", "G H", "I J", "K L" };
    const auto addressLabel = [this] (const char* text)
    {
        auto label = std::make_unique<juce::Label> ("new label", text);
        addAndMakeVisible (*label);
        label->setFont (juce::Font (addressTypeface(), 7.0f, juce::Font::plain));
        label->setJustificationType (juce::Justification::centredLeft);
        label->setEditable (false, false, false);
        label->setColour (juce::Label::textColourId, juce::Colours::white);
        label->setColour (juce::Label::outlineColourId, juce::Colour (0x00ffffff));
        return label;
    };
    for (size_t i = 0; i < ipDigitLabels.size(); ++i)
        ipDigitLabels[i] = addressLabel (ipTexts[i]);
    for (size_t i = 0; i < macDigitLabels.size(); ++i)
        macDigitLabels[i] = addressLabel (macTexts[i]);

    addAndMakeVisible (*loadingSpinner);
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

// The processor's knobs with their moved-by-hand LEDs, the no-device view's texts, address
// fields and "OK" buttons.
void VellmorinEditor::AddKnobsAndEntry()
{
    for (int j = 0; j < globalSettings->GetKnobCount(); ++j)
    {
        if (auto* knob = KnobAt (j))
        {
            addAndMakeVisible (*knob);
            if (j <= KnobMixL)
                knob->addListener (this);
        }

        overwriteLeds[(size_t) j] = std::make_unique<ManuelOverWriteBtn> (j);
        addChildComponent (*overwriteLeds[(size_t) j]);

        if (j < (int) messageLabels.size())
        {
            auto& label = messageLabels[(size_t) j];
            label = std::make_unique<juce::Label> ("new label", juce::String::fromUTF8 (globalSettings->GetMessageText (j).c_str()));
            addAndMakeVisible (*label);
            label->setJustificationType (juce::Justification::centred);
            label->setEditable (false, false, false);
            label->setColour (juce::Label::textColourId, juce::Colours::black);
        }

        if (j < (int) ipEditors.size())
        {
            auto& field = ipEditors[(size_t) j];
            field = std::make_unique<juce::TextEditor> ("IPAdresse");
            addAndMakeVisible (*field);
            field->setMultiLine (false);
            field->setReturnKeyStartsNewLine (false);
            field->setScrollbarsShown (true);
            field->setCaretVisible (true);
            field->setPopupMenuEnabled (true);
            field->setColour (juce::TextEditor::textColourId, juce::Colours::black);
            field->setColour (juce::TextEditor::highlightColourId, juce::Colour (0x40000000));
            field->setColour (juce::TextEditor::outlineColourId, juce::Colours::black);
            field->setColour (juce::TextEditor::shadowColourId, juce::Colour (0x38000000));
            field->setColour (juce::TextEditor::backgroundColourId, juce::Colours::white);
            field->setColour (juce::CaretComponent::caretColourId, juce::Colours::black);
            field->setInputRestrictions (3, "0123456789");
        }

        if (j < (int) okButtons.size())
        {
            auto& button = okButtons[(size_t) j];
            button = std::make_unique<juce::TextButton> (juce::String::fromUTF8 (globalSettings->GetButtonName (j).c_str()));
            button->setButtonText ("OK");
            button->setLookAndFeel (&okLookAndFeel);
            addAndMakeVisible (*button);
            button->addListener (this);
        }
    }
}

//==============================================================================
// The day's update check runs as the instance's work: closing the window neither waits for
// it nor cuts it short (the day's stamp is already written when it asks), and the instance's
// close ends it at once.
void VellmorinEditor::StartUpdateCheck()
{
    const auto product = globalSettings->GetProductName();
    owner.StartWorker ([check = callHome, product]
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

ImageClippingLed& VellmorinEditor::GetClipLed (int place, bool danger) noexcept
{
    // Places: input upper, output upper, input lower, output lower.
    const std::array<ImageClippingLed*, 8> leds { inWarningTop.get(), outWarningTop.get(), inWarningBottom.get(), outWarningBottom.get(),
                                                  inDangerTop.get(), outDangerTop.get(), inDangerBottom.get(), outDangerBottom.get() };
    return *leds[(size_t) (place + (danger ? 4 : 0))];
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
    loadingSpinner->setBounds (ScaledRect (325, 10, spinnerSide, spinnerSide));
    PlaceKnobsAndEntry();

    presetMain->setScale (s);
    presetMain->setBounds (getLocalBounds());

    PlacePanel();
    PlaceAddressLabels();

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

void VellmorinEditor::PlaceKnobsAndEntry()
{
    const auto& c = *globalSettings;
    if (auto* modeRight = KnobAt (KnobModeR))
    {
        modeRight->setBounds (ScaledRect (c.GetControlX (KnobModeR), c.GetControlY (KnobModeR), c.GetControlW (KnobModeR),
                                          c.GetControlH (KnobModeR)));
        modeRight->setVisible (true);
    }

    for (int i = 0; i <= KnobSwitch22; ++i)
    {
        if (auto* knob = KnobAt (i))
            knob->setBounds (ScaledRect (c.GetControlX (i), c.GetControlY (i), c.GetControlW (i), c.GetControlH (i)));
        if (i < KnobTable::hostParameterCount)
        {
            overwriteLeds[(size_t) i]->setScale (GuiSize());
            overwriteLeds[(size_t) i]->setBounds (ScaledRect (c.GetOverwriteX (i), c.GetOverwriteY (i), c.GetOverwriteW (i), c.GetOverwriteH (i)));
        }
        if (i < (int) messageLabels.size())
            messageLabels[(size_t) i]->setBounds (ScaledRect (c.GetMessageX (i), c.GetMessageY (i), c.GetMessageW (i), c.GetMessageH (i)));
        if (i < (int) ipEditors.size())
        {
            auto& field = *ipEditors[(size_t) i];
            field.setBounds (ScaledRect (c.GetIpEditorX (i), c.GetIpEditorY (i), c.GetIpEditorW (i), c.GetIpEditorH (i)));
            field.setFont (juce::Font (14.0f));
            field.setText (field.getText(), false);   // the new font applies to the text already there
            field.repaint();
        }
        if (i < (int) okButtons.size())
            okButtons[(size_t) i]->setBounds (ScaledRect (c.GetOkButtonX (i), c.GetOkButtonY (i), c.GetOkButtonW (i), c.GetOkButtonH (i)));
    }
}

void VellmorinEditor::PlacePanel()
{
    const float s = GuiSize();

    for (auto* frame : { &frameTop, &frameBottom, &frontPlate })
        frame->setScale (s);
    frameTop.setBounds (ScaledRect (0, 0, 800, 219));
    frameBottom.setBounds (ScaledRect (0, 219, 800, 219));

    for (int k = 1; k <= faceCount; ++k)
    {
        for (const bool top : { true, false })
        {
            auto& face = GetMeterFace (top, k);
            face.setScale (s);
            face.setBounds (ScaledSum (323, 322), Scaled (top ? 28 : 247), Scaled (154), Scaled (89));
        }
    }

    for (auto* needle : std::initializer_list<juce::Component*> { &needleTop, &needleShadowTop, &needleBottom, &needleShadowBottom })
        needle->setTransform ({});   // bounds are set unturned; the timer turns them again
    needleTop.setScale (s);
    needleShadowTop.setScale (s);
    needleBottom.setScale (s);
    needleShadowBottom.setScale (s);
    needleTop.setBounds (ScaledRect (396, 40, 3, 80));
    needleShadowTop.setBounds (ScaledRect (393, 40, 1, 80));
    if (viewMode == ViewDualMono)
    {
        needleBottom.setBounds (ScaledRect (396, 259, 3, 80));
        needleShadowBottom.setBounds (ScaledRect (393, 259, 3, 80));
    }

    for (int k = 1; k <= stripCount; ++k)
    {
        for (const bool top : { true, false })
        {
            auto& strip = GetProgramStrip (top, k);
            strip.setScale (s);
            strip.setBounds (ScaledRect (323, top ? 102 : 321, 154, 15));
        }
    }

    for (int row = 0; row < 2; ++row)
    {
        auto* bypass = owner.GetBypassButton (row);
        bypass->setBounds (ScaledRect (301, row == 0 ? 157 : 376, 60, 60));
        bypass->toFront (false);
    }

    zeroPresetToggle.setBounds (ScaledRect (424, 144, 24, 24));
    zeroPresetLabel.setBounds (ScaledRect (452, 140, 224, 48));
    if (zeroPresetLabel.getFont().getHeight() != 14.0f)
        zeroPresetLabel.setFont (juce::Font (14.0f));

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

    for (int place = 0; place < 4; ++place)
    {
        const bool lower = place >= 2;
        const int x = place % 2 == 0 ? 434 : 455;
        for (const bool danger : { false, true })
        {
            auto& led = GetClipLed (place, danger);
            led.setScale (s);
            led.setBounds (ScaledRect (x, lower ? 323 : 104, 16, 10));
        }
    }

    statusLabel.setBounds (ScaledRect (10, 10, 200, 150));
    frontPlate.setBounds (ScaledRect (0, 0, 800, 219));
    frontPlate.toBack();

    for (int place = 0; place < 4; ++place)
        for (const bool danger : { false, true })
        {
            auto& led = GetClipLed (place, danger);
            led.toFront (false);
            led.toBehind (&frameTop);
        }
}

void VellmorinEditor::PlaceAddressLabels()
{
    const float s = GuiSize();
    const int ipX[][2] = { { 347, 351 }, { 374, 378 }, { 400, 404 }, { 428, 432 } };
    const int macX[][2] = { { 341, 343 }, { 362, 364 }, { 382, 384 }, { 402, 404 }, { 422, 424 }, { 442, 444 } };

    for (size_t i = 0; i < ipDigitLabels.size(); ++i)
        ipDigitLabels[i]->setBounds (ScaledSum (ipX[i][0], ipX[i][1]), Scaled (27), Scaled (90), Scaled (40));
    for (size_t i = 0; i < macDigitLabels.size(); ++i)
        macDigitLabels[i]->setBounds (ScaledSum (macX[i][0], macX[i][1]), Scaled (84), Scaled (40), Scaled (30));

    const juce::Font font (addressTypeface(), addressFontBase * (1.0f + s), juce::Font::plain);
    for (auto& label : ipDigitLabels)
        label->setFont (font);
    for (auto& label : macDigitLabels)
        label->setFont (font);
}

void VellmorinEditor::SetViewMode (int mode)
{
    viewMode = mode;
    globalData->SetViewMode (mode);
    refreshVisibility = true;
    if (mode == ViewStereo)
        globalData->SetRepaintRequest (true);
}
