// The plug-in window's context menu, in this process on the virtual display with real
// processors, windows and simulated units: what opens it (real pointer presses through the X
// server, since the menu reads the pointer's own button state), what it offers, and what each
// choice does to the instance, the unit and the launcher.
#include "GuiTestSupport.h"
#include "NetTestSupport.h"
#include "UpdateCheckSupport.h"
#include "WindowTestSupport.h"
#include "host/PluginHost.h"
#include "sim/SimulatedUnit.h"

#include "core/GlobalData.h"
#include "core/KnobIndex.h"
#include "editor/AboutUs.h"
#include "editor/MousePopUpMenue.h"
#include "editor/Settings_Document.h"
#include "editor/VellmorinEditor.h"
#include "platform/ProgramLauncher.h"
#include "plugin/VellmorinProcessor.h"
#include "ui/Knob.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

using namespace WindowTestSupport;
using GuiTestSupport::itemsOf;

namespace
{

// The X server's own pointer, moved and pressed through the XTEST extension: the press reaches
// the window as a user's would, and the server's button state says the same.
class FakePointer
{
public:
    FakePointer()
    {
        x11 = ::dlopen ("libX11.so.6", RTLD_NOW | RTLD_GLOBAL);
        xtst = ::dlopen ("libXtst.so.6", RTLD_NOW);
        if (x11 == nullptr || xtst == nullptr)
            return;
        openDisplay = (OpenDisplay)::dlsym (x11, "XOpenDisplay");
        closeDisplay = (CloseDisplay)::dlsym (x11, "XCloseDisplay");
        flush = (Flush)::dlsym (x11, "XFlush");
        motion = (Motion)::dlsym (xtst, "XTestFakeMotionEvent");
        button = (Button)::dlsym (xtst, "XTestFakeButtonEvent");
        query = (Query)::dlsym (x11, "XQueryPointer");
        root = (Root)::dlsym (x11, "XDefaultRootWindow");
        if (openDisplay != nullptr && closeDisplay != nullptr && flush != nullptr && motion != nullptr
            && button != nullptr && query != nullptr && root != nullptr)
            display = openDisplay (nullptr);
    }

    ~FakePointer()
    {
        if (display != nullptr)
            closeDisplay (display);
    }

    bool usable() const { return display != nullptr; }

    void moveTo (juce::Point<int> screen)
    {
        motion (display, -1, screen.x, screen.y, 0);
        flush (display);
        at = screen;
    }

    // A hand on the mouse is never perfectly still, and JUCE 7.0.5 on X11 relies on that: it
    // reads the window's events when new data reaches its connection, so an event that Xlib took
    // in during another call (a paint waiting for the server, under the sanitizers a long one)
    // waits in Xlib's queue until the next event arrives. A pixel's motion and back is that event.
    void tremble()
    {
        motion (display, -1, at.x + 1, at.y, 0);
        motion (display, -1, at.x, at.y, 0);
        flush (display);
    }

    // The top-level window under the pointer (the display has no window manager: the plug-in
    // window itself). Other tests share the display, and their windows may lie on top.
    unsigned long windowUnderPointer()
    {
        unsigned long rootReturn = 0, child = 0;
        int rootX = 0, rootY = 0, x = 0, y = 0;
        unsigned mask = 0;
        query (display, root (display), &rootReturn, &child, &rootX, &rootY, &x, &y, &mask);
        return child;
    }

    // 1 left, 3 right.
    void press (int which, bool down)
    {
        button (display, (unsigned) which, down ? 1 : 0, 0);
        flush (display);
    }

private:
    using OpenDisplay = void* (*) (const char*);
    using CloseDisplay = int (*) (void*);
    using Flush = int (*) (void*);
    using Motion = int (*) (void*, int, int, int, unsigned long);
    using Button = int (*) (void*, unsigned, int, unsigned long);
    using Query = int (*) (void*, unsigned long, unsigned long*, unsigned long*, int*, int*, int*, int*, unsigned*);
    using Root = unsigned long (*) (void*);

    void *x11 = nullptr, *xtst = nullptr, *display = nullptr;
    OpenDisplay openDisplay = nullptr;
    CloseDisplay closeDisplay = nullptr;
    Flush flush = nullptr;
    Motion motion = nullptr;
    Button button = nullptr;
    Query query = nullptr;
    Root root = nullptr;
    juce::Point<int> at;
};

// A popup menu's window on the desktop (JUCE names each "menu").
bool menuShowing()
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* window = desktop.getComponent (i);
            window != nullptr && window->getName() == "menu" && window->isVisible())
            return true;
    return false;
}

// A menu's window still on the desktop, shown or already hidden.
bool buttonsReleasedAndNothingModal()
{
    return ! juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown()
           && juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0;
}

// What a failed press met, for the failure message.
std::string stateOfTheButtons()
{
    return "buttons JUCE holds down: "
           + std::to_string (juce::ModifierKeys::currentModifiers.getRawFlags()
                             & juce::ModifierKeys::allMouseButtonModifiers)
           + ", modal components: "
           + std::to_string (juce::ModalComponentManager::getInstance()->getNumModalComponents())
           + ", the active application: " + std::to_string (juce::Process::isForegroundProcess())
           + ", a focused component: " + std::to_string (juce::Component::getCurrentlyFocusedComponent() != nullptr);
}

bool menuOnTheDesktop()
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* window = desktop.getComponent (i); window != nullptr && window->getName() == "menu")
            return true;
    return false;
}

class MenuTest : public TwoInstancesTest
{
protected:
    void TearDown() override
    {
        juce::PopupMenu::dismissAllActiveMenus();
        TwoInstancesTest::TearDown();
        PluginHost::pumpMessages (30);
    }

    static void listUnits (GlobalData& data, const std::vector<std::string>& addresses)
    {
        for (size_t i = 0; i < addresses.size(); ++i)
            data.SetDeviceListIp ((int) i + 1, addresses[i]);
        data.SetDeviceListCount ((int) addresses.size());
    }

    static bool received (const SimulatedUnit& unit, const std::string& path)
    {
        for (const auto& request : unit.receivedRequests())
            if (request.path == path)
                return true;
        return false;
    }
};

const juce::PopupMenu* subMenuOf (const juce::PopupMenu& menu)
{
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (it.getItem().subMenu != nullptr)
            return it.getItem().subMenu.get();
    return nullptr;
}
}   // namespace

// Only four decimal octets 0 to 255 make a web page address; anything else in the stored
// address could open another host, a file or a command line.
TEST (MenuAddressCheck, OnlyAStrictDottedAddressPasses)
{
    struct Case
    {
        const char* text;
        bool valid;
    };
    const Case cases[] = {
        { "192.0.2.10", true },      { "0.0.0.0", true },
        { "255.255.255.255", true }, { "10.0.0.1", true },
        { "192.0.2.256", false },    { "1.2.3", false },
        { "1.2.3.4.5", false },      { "01.2.3.4", false },
        { "1.2.3.04", false },       { " 1.2.3.4", false },
        { "1.2.3.4 ", false },       { "1.2.3.4;rm", false },
        { "$(x)", false },           { "", false },
        { "1..2.3", false },         { "1.2.3.", false },
        { ".1.2.3", false },         { "1.2.3.4/x", false },
        { "1.2.3.-4", false },       { "1.2.3.1000", false },
        { "0x1.2.3.4", false },      { "example.com", false },
        { "1.2.3.4\n", false },      { "１.2.3.4", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (MousePopUpMenue::IsDottedIPv4 (c.text), c.valid) << '"' << c.text << '"';
}

// The menu from top to bottom; the submenu offers the first ten listed units but the linked
// one, each under id 30 + its place in the list; empty, it is still there and enabled.
TEST_F (MenuTest, TheMenuOffersTheListedUnitsButTheLinkedOne)
{
    first.open();
    auto& data = first.data();
    std::vector<std::string> twelve;
    for (int i = 1; i <= 12; ++i)
        twelve.push_back ("192.0.2." + std::to_string (100 + i));
    listUnits (data, twelve);
    data.SetDeviceIp ("192.0.2.103");

    const auto menu = first.menu().BuildMenu();
    const auto items = itemsOf (menu);
    ASSERT_EQ (items.size(), 9u);
    const std::vector<std::pair<int, juce::String>> expected { { 8, "Show IP Adress" },
                                                               { 9, "Open Vellmorin in browser" },
                                                               { 0, "Change Vellmorin" },
                                                               { -1, "" },
                                                               { 12, "Search for update" },
                                                               { -1, "" },
                                                               { 13, "Preferences" },
                                                               { -1, "" },
                                                               { 20, "About" } };
    for (size_t i = 0; i < items.size(); ++i)
    {
        EXPECT_EQ (items[i].id, expected[i].first) << "item " << i;
        EXPECT_EQ (items[i].text, expected[i].second) << "item " << i;
        EXPECT_TRUE (items[i].id == -1 || items[i].enabled) << "item " << i;
    }

    const auto* units = subMenuOf (menu);
    ASSERT_NE (units, nullptr);
    const auto offered = itemsOf (*units);
    ASSERT_EQ (offered.size(), 9u) << "ten listed, the linked one left out, the last two never offered";
    for (const auto& unit : offered)
    {
        EXPECT_GE (unit.id, 31);
        EXPECT_LE (unit.id, 40);
        EXPECT_NE (unit.id, 33) << "the linked unit";
        EXPECT_EQ (unit.text, juce::String (twelve[(size_t) (unit.id - 31)]));
    }

    listUnits (data, { "192.0.2.103" });
    const auto onlyLinked = first.menu().BuildMenu();
    ASSERT_NE (subMenuOf (onlyLinked), nullptr);
    EXPECT_EQ (subMenuOf (onlyLinked)->getNumItems(), 0);
    EXPECT_TRUE (itemsOf (onlyLinked)[2].enabled) << "an empty submenu is offered all the same";
}

// A right press on the window or on a knob opens the menu; a left press does not, nor a right
// press on the preset page. A window closed while its menu shows takes no answer from it.
TEST_F (MenuTest, ARightPressOpensTheMenuExceptOnThePresetPage)
{
    FakePointer pointer;
    if (! pointer.usable())
        GTEST_SKIP() << "no XTEST on this display (libxtst6 missing)";

    SimulatedUnit unit (SimulatedUnit::Identity::at (unitA));
    start (unit);
    first.open();
    auto& editor = *first.editor;
    // Out of the way of other tests' windows, which open centred or at the top left.
    editor.setTopLeftPosition (360, 760);
    editor.addToDesktop (0);
    editor.setAlwaysOnTop (true);
    editor.toFront (true);
    ASSERT_TRUE (first.reachesView (ViewStereo));
    PluginHost::pumpMessages (200);

    const auto ours = [&] { return (unsigned long) (juce::pointer_sized_uint) editor.getPeer()->getNativeHandle(); };
    const auto pointAt = [&] (juce::Component& target)
    {
        pointer.moveTo (target.getScreenBounds().getCentre());
        const bool onTop = waitFor (
            [&]
            {
                editor.toFront (false);
                return pointer.windowUnderPointer() == ours();
            },
            5000);
        EXPECT_TRUE (onTop) << "another window lies over the plug-in window";
    };
    // The hand trembles on a right press only: a left press that moved would drag the knob.
    const auto menuOpensUnderTheHand = [&] (int which)
    {
        int turns = 0;
        return waitFor (
            [&]
            {
                if (which == 3 && ++turns % 25 == 0)
                    pointer.tremble();
                return menuShowing();
            },
            which == 3 ? 3000 : 500);
    };
    std::string metAtThePress;
    const auto pressAt = [&] (juce::Component& target, int which)
    {
        pointAt (target);
        metAtThePress = stateOfTheButtons();
        pointer.press (which, true);
        const bool opened = menuOpensUnderTheHand (which);
        if (! opened)
            metAtThePress += "; after the wait: " + stateOfTheButtons()
                             + ", focused: " + std::to_string (editor.getPeer()->isFocused());
        juce::PopupMenu::dismissAllActiveMenus();   // before the release, which could pick an item
        // The release must reach the plug-in's window, not a menu still on its way out: JUCE
        // would hold the button down and take the next press for a drag.
        waitFor ([] { return ! menuOnTheDesktop(); }, 3000);
        PluginHost::pumpMessages (50);
        pointer.press (which, false);
        // The next press must find the release taken: a button JUCE still holds down would make
        // that press a drag. Under load 100 ms of the message loop were not always enough, and a
        // release Xlib took in meanwhile waits for the hand's next motion, as the press does.
        int turns = 0;
        EXPECT_TRUE (waitFor (
            [&]
            {
                if (which == 3 && ++turns % 25 == 0)
                    pointer.tremble();
                return buttonsReleasedAndNothingModal();
            },
            3000))
            << stateOfTheButtons();
        PluginHost::pumpMessages (100);
        return opened;
    };

    auto& knob = *first.processor->GetKnob (KnobInputL);
    ASSERT_TRUE (knob.isShowing());
    EXPECT_TRUE (pressAt (editor, 3)) << "right press on the window; " << metAtThePress;
    EXPECT_TRUE (pressAt (knob, 3)) << "right press on a knob; " << metAtThePress;
    EXPECT_FALSE (pressAt (knob, 1)) << "left press";
    EXPECT_FALSE (pressAt (editor, 1)) << "left press";
    EXPECT_EQ (first.data().GetViewMode(), ViewStereo) << "no choice was carried out";

    editor.GetPresetsButton().triggerClick();
    ASSERT_TRUE (first.reachesView (ViewPresets, answerTimeoutMs));
    EXPECT_FALSE (pressAt (editor, 3)) << "the preset page has its own right press";

    editor.GetHomeButton().triggerClick();
    ASSERT_TRUE (first.reachesView (ViewStereo, answerTimeoutMs));
    pointAt (editor);
    pointer.press (3, true);
    EXPECT_TRUE (menuOpensUnderTheHand (3));   // no early return: the button must go up again
    first.editor.reset();
    juce::PopupMenu::dismissAllActiveMenus();
    PluginHost::pumpMessages (100);
    pointer.press (3, false);
    pointer.moveTo ({ 1279, 1023 });   // off every window, for the other tests on this display
    PluginHost::pumpMessages (100);
}

// Choosing a unit links it through the processor, which reads its serial number and status
// port; the master also records it as its own instance's unit, a slave reports nothing.
TEST_F (MenuTest, ChoosingAUnitLinksItInTheMasterAndInASlave)
{
    SimulatedUnit deviceA (SimulatedUnit::Identity::at (unitA)), deviceB (SimulatedUnit::Identity::at (unitB));
    start (deviceA);
    start (deviceB);
    storeAddress (1, unitA);
    storeAddress (2, unitB);

    first.open();
    ASSERT_TRUE (first.reachesView (ViewStereo));
    ASSERT_TRUE (first.data().GetIsMaster());
    second.open();
    ASSERT_TRUE (second.reachesView (ViewStereo));
    ASSERT_FALSE (second.data().GetIsMaster());
    ASSERT_EQ (first.data().GetDeviceIp(), unitA);
    ASSERT_EQ (second.data().GetDeviceIp(), unitB);

    struct Case
    {
        WindowedInstance* instance;
        SimulatedUnit* target;
        int id;
        bool master;
    };
    // The master moves to B, then the slave to A: each list holds both units.
    for (const auto& c : { Case { &first, &deviceB, 32, true }, Case { &second, &deviceA, 31, false } })
    {
        SCOPED_TRACE (c.master ? "master" : "slave");
        auto& data = c.instance->data();
        const auto chosen = c.target->identity().address;
        listUnits (data, { unitA, unitB });
        const auto instanceEntryBefore = data.GetInstanceDeviceIp (1);
        c.target->clearReceived();

        c.instance->menu().BuildMenu();
        c.instance->menu().HandleChoice (c.id);
        EXPECT_EQ (data.GetDeviceIp(), chosen);
        EXPECT_EQ (data.GetInstanceDeviceIp (1), c.master ? chosen : instanceEntryBefore);
        EXPECT_TRUE (
            NetTestSupport::logHas (std::to_string (20 + c.id - 30) + ":::" + chosen + ":::MousePopUpMenue:::"));

        EXPECT_TRUE (
            waitFor ([&] { return received (*c.target, "/dinfo") && received (*c.target, "/info"); }, answerTimeoutMs))
            << "the processor reads the chosen unit";
        EXPECT_TRUE (waitFor ([&] { return c.instance->processor->GetTCPIP()->GetIP() == chosen; }, answerTimeoutMs));
    }
}

// The browser item opens the unit's page through the one launcher, and only for a plain
// address; the address item shows the stored text as it is.
TEST_F (MenuTest, TheBrowserItemOpensOnlyAPlainUnitAddress)
{
    UpdateCheckSupport::RecordingLauncher launcher;
    first.open();
    auto& data = first.data();

    struct Case
    {
        const char* address;
        bool opens;
    };
    for (const auto& c : { Case { "192.0.2.10", true }, Case { "", false }, Case { "192.0.2.10/../x", false },
                           Case { "192.0.2.10;xdg-open /", false }, Case { "$(reboot)", false },
                           Case { "file:///etc/passwd", false }, Case { "192.0.2.300", false } })
    {
        SCOPED_TRACE (c.address);
        data.SetDeviceIp (c.address);
        first.menu().HandleChoice (MousePopUpMenue::openInBrowserId);
        const auto opened = launcher.taken();
        const auto expected =
            c.opens ? std::vector<std::string> { "http://" + std::string (c.address) } : std::vector<std::string> {};
        EXPECT_EQ (opened, expected);
    }

    data.SetDeviceIp (unitA);
    first.menu().HandleChoice (MousePopUpMenue::showIpAddressId);
    juce::AlertWindow* shown = nullptr;
    ASSERT_TRUE (waitFor (
        [&]
        {
            for (int i = 0; i < juce::TopLevelWindow::getNumTopLevelWindows(); ++i)
                if (auto* alert = dynamic_cast<juce::AlertWindow*> (juce::TopLevelWindow::getTopLevelWindow (i)))
                    if (alert->getName() == "IP address")
                        shown = alert;
            return shown != nullptr;
        },
        answerTimeoutMs));
    EXPECT_EQ (shown->getDescription(), "IP address. " + juce::String (unitA));
    EXPECT_EQ (shown->getNumButtons(), 1);
    shown->triggerButtonClick ("OK");
    PluginHost::pumpMessages (100);

    for (const int unknown : { 0, 7, 10, 30, 41, 99 })
        first.menu().HandleChoice (unknown);
    EXPECT_TRUE (launcher.taken().empty()) << "other ids do nothing";
    EXPECT_EQ (data.GetDeviceIp(), unitA);
}

// "About" opens a window of its own each time, with the instance's serial number and the
// plug-in's version; "Close" closes only its own.
TEST_F (MenuTest, EachAboutOpensAWindowOfItsOwn)
{
    first.open();
    first.data().SetSerial ("VM00000042");
    first.menu().HandleChoice (MousePopUpMenue::aboutId);
    first.menu().HandleChoice (MousePopUpMenue::aboutId);
    PluginHost::pumpMessages (100);

    std::vector<AboutUs*> windows;
    for (int i = 0; i < juce::TopLevelWindow::getNumTopLevelWindows(); ++i)
        if (auto* about = dynamic_cast<AboutUs*> (juce::TopLevelWindow::getTopLevelWindow (i)))
            windows.push_back (about);
    ASSERT_EQ (windows.size(), 2u);
    for (auto* about : windows)
    {
        EXPECT_EQ (about->getName(), "About");
        EXPECT_TRUE (about->GetSerialText().contains ("VM00000042"));
        EXPECT_TRUE (
            about->GetVersionText().contains (juce::String (first.processor->GetGlobalSettings()->GetVersion())));
        EXPECT_TRUE (about->isAlwaysOnTop());
        EXPECT_EQ (about->getWidth(), AboutUs::width);
        EXPECT_EQ (about->getHeight(), AboutUs::height);
    }

    juce::Component::SafePointer<juce::Component> kept (windows[1]);
    windows[0]->GetCloseButton().triggerClick();
    PluginHost::pumpMessages (100);
    EXPECT_NE (kept, nullptr) << "the other about window stays";

    first.close();
    PluginHost::pumpMessages (100);
    EXPECT_EQ (kept, nullptr) << "closed with its instance";
}

// "Preferences" opens another window each time, titled with the product's name, at its fixed
// size whatever the GUI size; the menu tracks them without owning them: they outlive the
// plug-in window and close with their instance.
TEST_F (MenuTest, EachPreferencesOpensAWindowOfItsOwn)
{
    first.open();
    first.data().SetSize (2.0f);
    first.menu().HandleChoice (MousePopUpMenue::preferencesId);
    first.menu().HandleChoice (MousePopUpMenue::preferencesId);
    PluginHost::pumpMessages (100);
    EXPECT_EQ (first.menu().OpenPreferencesCount(), 2);

    std::vector<juce::Component::SafePointer<Settings_Document>> windows;
    for (int i = 0; i < juce::TopLevelWindow::getNumTopLevelWindows(); ++i)
        if (auto* settings = dynamic_cast<Settings_Document*> (juce::TopLevelWindow::getTopLevelWindow (i)))
            windows.emplace_back (settings);
    ASSERT_EQ (windows.size(), 2u);
    for (auto& window : windows)
    {
        EXPECT_EQ (window->getName(), "Vellmorin Preferences");
        EXPECT_EQ (window->getWidth(), 420);
        EXPECT_EQ (window->getHeight(), 240);
        EXPECT_TRUE (window->isAlwaysOnTop());
        EXPECT_FALSE (window->isResizable());
        EXPECT_TRUE (window->isVisible());
    }

    first.editor.reset();
    PluginHost::pumpMessages (100);
    EXPECT_NE (windows[0], nullptr) << "the plug-in window's closing leaves them open";
    EXPECT_NE (windows[1], nullptr);

    first.close();
    PluginHost::pumpMessages (100);
    EXPECT_EQ (windows[0], nullptr) << "closed with their instance";
    EXPECT_EQ (windows[1], nullptr);
}
