#include "AboutUs.h"

#include "core/Artwork.h"
#include "core/GlobalData.h"
#include "core/Log.h"
#include "platform/ProgramLauncher.h"

namespace
{
const juce::Colour band (0xff07305c);
}   // namespace

// A reserved name, like the update server's, until the maker's real site is settled.
const juce::String AboutUs::makerSite = "www.kandrossa.example";

// The opener takes a bare host name for a file; the scheme makes it a web address.
juce::String AboutUs::MakerSiteTarget()
{
    return "https://" + makerSite;
}

// JUCE's own hyperlink hands its address to a shell; ours goes through the one launcher, and
// not at all once the instance has closed.
class AboutUs::MakerLink : public juce::HyperlinkButton
{
public:
    explicit MakerLink (const DeviceDialogs::Instance& owner)
        : juce::HyperlinkButton (makerSite, juce::URL (MakerSiteTarget())),
          instance (owner)
    {
        setTooltip (makerSite);
    }

protected:
    void clicked() override
    {
        if (instance.data != nullptr && instance.data->GetPleaseExit())
            return;
        ProgramLauncher::Open (MakerSiteTarget().toStdString());
    }

private:
    const DeviceDialogs::Instance instance;
};

AboutUs::AboutUs (const juce::String& title, juce::Colour background, const juce::String& serial,
                  const juce::String& version, DeviceDialogs::Instance owner)
    : juce::DocumentWindow (title, background, juce::DocumentWindow::allButtons, true),
      instance (std::move (owner)),
      versionText ("Version : " + version + "\n"),
      serialText ("Serial number : " + serial)
{
    setLookAndFeel (&lookAndFeel);

    closeButton = std::make_unique<juce::TextButton> ("new button");
    Component::addAndMakeVisible (closeButton.get());
    closeButton->setButtonText ("Close");
    closeButton->setConnectedEdges (juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight);
    closeButton->addListener (this);

    // A child of the window itself rather than its content component, which the window would
    // stretch over its whole area.
    linkButton = std::make_unique<MakerLink> (instance);
    Component::addAndMakeVisible (linkButton.get());

    logoImage = Artwork::load (Artwork::Id::makerLogo);

    setSize (width, height);
}

AboutUs::~AboutUs()
{
    setLookAndFeel (nullptr);
    closeButton.reset();
    linkButton.reset();
}

void AboutUs::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::white);
    g.setColour (band);
    g.fillRect (0, 0, 300, 150);

    g.setColour (juce::Colours::black);
    g.drawImage (logoImage, { 35.0f, 35.0f, 230.0f, 80.0f }, juce::RectanglePlacement::stretchToFit);

    g.setFont (juce::Font());
    g.drawText (versionText, 88, 160, 128, 24, juce::Justification::centredLeft, true);
    g.drawText (serialText, 48, 224, 200, 24, juce::Justification::centredLeft, true);
}

void AboutUs::resized()
{
    juce::DocumentWindow::resized();
    if (closeButton == nullptr || linkButton == nullptr)
        return;
    closeButton->setBounds (112, 256, 78, 24);
    linkButton->setBounds (24, 192, 248, 24);
}

void AboutUs::buttonClicked (juce::Button* button)
{
    if (button == closeButton.get())
        DeleteSelf();
}

void AboutUs::closeButtonPressed()
{
    DeleteSelf();
}

// Called from the button's own click: the button checks whether it still exists before it
// touches itself again.
void AboutUs::DeleteSelf()
{
    VELLMORIN_LOG (0, "Delete about window", "Vellmorin");
    delete this;
}
