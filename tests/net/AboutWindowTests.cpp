// The about window on the virtual display: what it shows (logo, version, serial number, the
// maker's link), that every window closes on its own, that it outlives the plug-in window and
// closes with its instance, and that the link goes through the one launcher and opens nothing
// once the instance has closed.
#include "NetTestSupport.h"
#include "WindowSnapshots.h"
#include "WindowTestSupport.h"
#include "host/PluginHost.h"

#include "core/GlobalData.h"
#include "core/ProductConstants.h"
#include "editor/AboutUs.h"
#include "editor/DeviceDialogs.h"
#include "editor/VellmorinEditor.h"
#include "platform/ProgramLauncher.h"
#include "plugin/VellmorinProcessor.h"
#include "ui/WindowKeeper.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <vector>

using WindowTestSupport::waitFor;

namespace
{
using AboutPointer = juce::Component::SafePointer<AboutUs>;

constexpr int closeTimeoutMs = 5000;

// Opens the window as the right-click menu's "About" does: the serial number and the version
// taken now, 300 by 300 at the mouse, fixed size, native title bar, on top, kept with its
// instance.
AboutPointer openAbout (const DeviceDialogs::Instance& instance, juce::Point<int> at = { 100, 100 })
{
    auto* window = new AboutUs ("About", juce::Colour (0xffffffff), juce::String (instance.data->GetSerial()),
                                juce::String (instance.constants->GetVersion()), instance);
    window->setBounds (at.x, at.y, AboutUs::width, AboutUs::height);
    window->setResizable (false, false);
    window->setUsingNativeTitleBar (true);
    window->setVisible (true);
    window->toFront (true);
    window->setAlwaysOnTop (true);
    WindowKeeper::Keep (window, instance.data.get());
    return AboutPointer (window);
}

DeviceDialogs::Instance instanceOf (const NetTestSupport::Link& link)
{
    return { link.data, link.client, link.constants };
}

bool close (AboutPointer& window, bool withTitleBar)
{
    if (withTitleBar)
        window->closeButtonPressed();
    else
        window->GetCloseButton().triggerClick();
    return waitFor ([&] { return window == nullptr; }, closeTimeoutMs);
}

bool sameColour (juce::Colour a, juce::Colour b)
{
    return std::abs (a.getRed() - b.getRed()) < 8 && std::abs (a.getGreen() - b.getGreen()) < 8
           && std::abs (a.getBlue() - b.getBlue()) < 8;
}

// Whether any pixel of the area differs from the colour: something was drawn there.
bool drawnOn (const juce::Image& image, juce::Rectangle<int> area, juce::Colour background)
{
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (! sameColour (image.getPixelAt (x, y), background))
                return true;
    return false;
}

// What the plug-in wrote to its folder, its day's log left out.
juce::StringArray filesBesideTheLog()
{
    juce::StringArray names;
    const auto folder = TestEnvironment::productFolder();
    for (const auto& file : folder.findChildFiles (juce::File::findFiles, true))
        if (! std::regex_match (file.getFileName().toStdString(), std::regex (R"(\d\d-\d\d-\d{4}\.txt)")))
            names.add (file.getRelativePathFrom (folder));
    return names;
}

class AboutWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TestEnvironment::clearProductFolder();
        ProgramLauncher::SetLauncher (
            [this] (const std::string& target)
            {
                opened.push_back (target);
                return true;
            });
    }

    void TearDown() override
    {
        for (auto* link : { &first, &second })
            WindowKeeper::CloseAllOf (link->data.get());
        ProgramLauncher::SetLauncher ({});
        PluginHost::pumpMessages (20);
    }

    std::vector<std::string> opened;
    NetTestSupport::Link first, second;
};
}   // namespace

// The texts are the instance's serial number and the product's version, taken when the window
// opens; no serial number leaves the line's label alone. The window's picture has the logo on
// the dark band, both texts, the link and "Close", and the link opens the maker's site.
TEST_F (AboutWindowTest, ShowsVersionSerialLogoAndTheMakersLink)
{
    struct Case
    {
        std::string serial, shownSerial;
    };
    for (const auto& c : { Case { "VM12345678", "Serial number : VM12345678" }, Case { "", "Serial number : " } })
    {
        SCOPED_TRACE (c.serial);
        first.data->SetSerial (c.serial);
        auto window = openAbout (instanceOf (first));
        ASSERT_NE (window, nullptr);
        first.data->SetSerial ("VM00000000");

        EXPECT_EQ (window->getName(), "About");
        EXPECT_EQ (window->GetVersionText(), "Version : " + juce::String (ProductConstants().GetVersion()) + "\n");
        EXPECT_EQ (window->GetSerialText(), juce::String (c.shownSerial)) << "taken when the window opened";
        EXPECT_EQ (window->getBounds(), juce::Rectangle<int> (100, 100, 300, 300));
        EXPECT_FALSE (window->isResizable());

        auto& link = window->GetLinkButton();
        EXPECT_EQ (link.getButtonText(), AboutUs::makerSite);
        EXPECT_EQ (link.getTooltip(), AboutUs::makerSite);
        EXPECT_FALSE (AboutUs::makerSite.contains ("://"));
        EXPECT_EQ (link.getBounds(), juce::Rectangle<int> (24, 192, 248, 24));
        EXPECT_TRUE (link.isShowing());
        auto& closeButton = window->GetCloseButton();
        EXPECT_EQ (closeButton.getButtonText(), "Close");
        EXPECT_EQ (closeButton.getBounds(), juce::Rectangle<int> (112, 256, 78, 24));
        EXPECT_TRUE (closeButton.isShowing());

        const auto picture = window->createComponentSnapshot (window->getLocalBounds());
        WindowSnapshots::save (picture, c.serial.empty() ? "about-no-serial" : "about");
        const juce::Colour band (0xff07305c), white (0xffffffff);
        EXPECT_TRUE (sameColour (picture.getPixelAt (5, 5), band));
        EXPECT_TRUE (sameColour (picture.getPixelAt (5, 295), white));
        EXPECT_TRUE (drawnOn (picture, { 35, 35, 230, 80 }, band)) << "the logo";
        EXPECT_TRUE (drawnOn (picture, { 88, 160, 128, 24 }, white)) << "the version";
        EXPECT_TRUE (drawnOn (picture, { 48, 224, 200, 24 }, white)) << "the serial number";

        link.triggerClick();
        EXPECT_TRUE (waitFor ([&] { return ! opened.empty(); }, closeTimeoutMs));
        EXPECT_EQ (opened, std::vector<std::string> { AboutUs::MakerSiteTarget().toStdString() });
        opened.clear();

        ASSERT_TRUE (close (window, false));
    }
}

// Every "About" opens another window; "Close" and the title bar's close button each delete only
// their own window, whichever instance the other one belongs to.
TEST_F (AboutWindowTest, EachWindowClosesOnlyItself)
{
    for (const bool withTitleBar : { false, true })
    {
        SCOPED_TRACE (withTitleBar ? "title bar" : "Close");
        auto a = openAbout (instanceOf (first), { 50, 50 });
        auto b = openAbout (instanceOf (first), { 400, 50 });
        auto other = openAbout (instanceOf (second), { 750, 50 });
        ASSERT_NE (a.getComponent(), b.getComponent());

        ASSERT_TRUE (close (a, withTitleBar));
        PluginHost::pumpMessages (50);
        ASSERT_NE (b, nullptr);
        ASSERT_NE (other, nullptr);
        EXPECT_TRUE (b->isVisible());
        EXPECT_TRUE (other->isVisible());

        ASSERT_TRUE (close (b, withTitleBar));
        ASSERT_TRUE (close (other, withTitleBar));
    }
}

// The window outlives the plug-in window that opened it; "Close" leaves that window alone; the
// instance closing takes its windows with it.
TEST_F (AboutWindowTest, OutlivesThePluginWindowAndClosesWithItsInstance)
{
    auto processor = std::make_unique<VellmorinProcessor>();
    std::unique_ptr<VellmorinEditor> editor (dynamic_cast<VellmorinEditor*> (processor->createEditorIfNeeded()));
    ASSERT_NE (editor, nullptr);
    editor->setVisible (true);

    const auto link = processor->SharedLinkObjects();
    const DeviceDialogs::Instance instance { link.globalData, link.tcpip, link.constants };
    auto closed = openAbout (instance);
    auto kept = openAbout (instance, { 400, 100 });

    ASSERT_TRUE (close (closed, false));
    EXPECT_TRUE (editor->isVisible()) << "the plug-in window stays";
    EXPECT_EQ (processor->getActiveEditor(), editor.get());

    editor.reset();
    PluginHost::pumpMessages (100);
    ASSERT_NE (kept, nullptr) << "the about window lives on without the plug-in window";
    EXPECT_TRUE (kept->isVisible());

    processor.reset();
    EXPECT_TRUE (waitFor ([&] { return kept == nullptr; }, closeTimeoutMs)) << "closed with its instance";
}

// A window left open after its instance has been told to quit opens nothing; "Close" still
// closes it, and the product folder stays as it was.
TEST_F (AboutWindowTest, OpensNothingOnceItsInstanceHasClosed)
{
    auto window = openAbout (instanceOf (first));
    auto other = openAbout (instanceOf (second), { 400, 100 });
    first.data->SetPleaseExit();

    window->GetLinkButton().triggerClick();
    PluginHost::pumpMessages (200);
    EXPECT_TRUE (opened.empty());

    other->GetLinkButton().triggerClick();
    EXPECT_TRUE (waitFor ([&] { return opened.size() == 1; }, closeTimeoutMs))
        << "the other instance's link still opens";

    ASSERT_TRUE (close (window, false));
    EXPECT_EQ (filesBesideTheLog(), juce::StringArray());
    ASSERT_TRUE (close (other, true));
}
