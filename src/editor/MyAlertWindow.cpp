#include "MyAlertWindow.h"

#include "core/GlobalData.h"
#include "core/Log.h"

namespace
{
constexpr const char* alertLogSource = "MyAlertWindow";

void log (const char* message, int line)
{
    writeLog (0, message, alertLogSource, line, "Vellmorin");
}
}   // namespace

MyAlertWindow::MyAlertWindow (const juce::String& title, juce::Colour background, DeviceDialogs::Instance instanceToAsk,
                              OfferedUnit offeredUnit, const juce::String& message)
    : juce::DocumentWindow (title, background, juce::DocumentWindow::allButtons, true),
      instance (std::move (instanceToAsk)),
      offered (std::move (offeredUnit))
{
    // The window's own children: it has no content component, and its native title bar
    // leaves the whole area to them.
    okButton = std::make_unique<juce::TextButton> ("new button");
    cancelButton = std::make_unique<juce::TextButton> ("new button");
    for (auto* button : { okButton.get(), cancelButton.get() })
    {
        Component::addAndMakeVisible (button);
        button->addListener (this);
    }
    okButton->setButtonText ("Ok");
    cancelButton->setButtonText ("Cancel");

    messageLabel = std::make_unique<juce::Label> ("new label", message);
    Component::addAndMakeVisible (messageLabel.get());
    messageLabel->setFont (juce::Font (15.0f, juce::Font::plain));
    messageLabel->setJustificationType (juce::Justification::centred);
    messageLabel->setEditable (false, false, false);
    messageLabel->setColour (juce::Label::textColourId, juce::Colour (0xff000000));
    messageLabel->setColour (juce::TextEditor::backgroundColourId, juce::Colour (0x00000000));

    setLookAndFeel (&lookAndFeel);
}

MyAlertWindow::~MyAlertWindow()
{
    setLookAndFeel (nullptr);
    okButton.reset();
    cancelButton.reset();
    messageLabel.reset();
}

void MyAlertWindow::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xffffffff));
}

// Always its one size, whatever resized it.
void MyAlertWindow::resized()
{
    if (getWidth() != width || getHeight() != height)
    {
        setSize (width, height);
        return;
    }

    if (okButton == nullptr)
        return;
    okButton->setBounds (48, 96, 88, 32);
    cancelButton->setBounds (176, 96, 88, 32);
    messageLabel->setBounds (24, 0, 264, 104);
}

void MyAlertWindow::buttonClicked (juce::Button* button)
{
    if (button == okButton.get())
    {
        Accept();
        DeleteSelf (60, 62);
    }
    else if (button == cancelButton.get())
    {
        GiveUp();
        DeleteSelf (71, 73);
    }
}

// The title bar's close button answers nothing: the search flags stay as they are.
void MyAlertWindow::closeButtonPressed()
{
    DeleteSelf (83, 85);
}

// The offered unit becomes the instance's unit; its answer text becomes the serial number
// the instance expects. An instance that has closed meanwhile is left alone.
void MyAlertWindow::Accept()
{
    auto& data = *instance.data;
    if (data.GetPleaseExit())
        return;

    DeviceDialogs::LinkUnit (instance, offered.address);
    data.SetSerial (offered.name);
    DeviceDialogs::StopWaiting (instance);
}

void MyAlertWindow::GiveUp()
{
    auto& data = *instance.data;
    if (data.GetPleaseExit())
        return;

    data.ClearDeviceFound();
    data.SetDeviceFinderDone();
    data.SetDeviceSearchActive (0);
    DeviceDialogs::StopWaiting (instance);
}

// Called from the button's own click: the button checks whether it still exists before it
// touches itself again.
void MyAlertWindow::DeleteSelf (int lineBefore, int lineAfter)
{
    log ("Delete my altert window", lineBefore);
    delete this;
    log ("Delte my alert window done", lineAfter);
}
