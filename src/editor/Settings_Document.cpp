#include "Settings_Document.h"

#include "Settings_Balance.h"
#include "Settings_Device.h"
#include "Settings_Plugin.h"

#include "core/GlobalData.h"

namespace
{
constexpr juce::uint32 tabColour = 0xff5c5c5c;
constexpr int tabBarDepth = 30;
}   // namespace

Settings_Document::Settings_Document (const juce::String& title, juce::Colour background, DeviceDialogs::Instance owner)
    : juce::DocumentWindow (title, background, juce::DocumentWindow::allButtons, true),
      instance (std::move (owner))
{
    auto* data = instance.data.get();
    auto device = std::make_unique<Settings_Device> (data);
    auto plugin = std::make_unique<Settings_Plugin> (data);
    balancePage = std::make_unique<Settings_Balance> (data);

    auto tabbed = std::make_unique<juce::TabbedComponent> (juce::TabbedButtonBar::TabsAtTop);
    tabbed->setTabBarDepth (tabBarDepth);
    devicePage = device.get();
    pluginPage = plugin.get();
    tabbed->addTab ("Device", juce::Colour (tabColour), device.release(), true);
    tabbed->addTab ("Plugin", juce::Colour (tabColour), plugin.release(), true);
    tabbed->setCurrentTabIndex (0);

    // The window's own layout is switched off (resized does nothing), so these bounds stay:
    // a margin of 10 all round in the window the menu opens.
    tabbed->setBounds (10, 10, width - 20, height - 20);
    tabs = tabbed.release();
    setContentOwned (tabs, false);
}

Settings_Document::~Settings_Document()
{
    clearContentComponent();   // the tabs delete the two pages they show
    balancePage.reset();
}

void Settings_Document::paint (juce::Graphics& g)
{
    g.fillAll (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
    g.setColour (juce::Colour (0xff808080));
    g.drawRect (getLocalBounds(), 1);
    g.setColour (juce::Colour (0xffffffff));
    g.setFont (14.0f);
    g.drawText ("Settings_Document", getLocalBounds(), juce::Justification::centred, true);
}

// Left empty on purpose: the framework would stretch the tabs over the whole window.
void Settings_Document::resized()
{
}

void Settings_Document::closeButtonPressed()
{
    delete this;
}
