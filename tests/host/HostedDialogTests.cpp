// The unit search's questions through the built binaries, seen and answered on the virtual
// display as the engineer would: the plug-in's own copy of JUCE keeps its components out of
// the host's reach, so the windows are found by their titles among the display's top-level
// windows and answered with X events sent to them. The one-unit question opens as a window
// of its own; its "Ok" links the offered unit, its title bar's close button answers nothing,
// and it goes with its instance. A second instance whose unit is off is offered the unit the
// first one drives; Return or a click on OK takes it and closes the chooser, and the chooser
// goes with its instance.

// GoogleTest comes before the X headers, whose macros (None, Bool) clash with its names.
#include <gtest/gtest.h>

#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "HostedFormatTest.h"
#include "HostedUnits.h"
#include "TestDeadlines.h"
#include "sim/SimulatedUnit.h"

#include <X11/keysym.h>

#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

using HostedPlugins::linesInTodaysLog;
using namespace HostedUnits;

namespace
{
const std::string addressA = "192.0.2.10", addressB = "192.0.2.11";
const std::string storedSerial = "VM99999999";   // no unit on the network has it
const juce::String questionTitle = "Where is my Friend?", chooserTitle = "More then one device found";
constexpr int questionWidth = 300, questionHeight = 160;
constexpr int okX = 48 + 88 / 2, okY = 96 + 32 / 2;   // the centre of the question's "Ok"
constexpr int unitInput = 400;                        // of 0..1023, on the unit's Input L
// The editor's first run decodes every picture: slow under the sanitizers and with many
// tests at once. Only a hang comes near these bounds.
constexpr int openTimeoutMs = 60000;
constexpr int answerTimeoutMs = 15000;

//==============================================================================
// The display as the host's JUCE opened it; the plug-in's windows are on the same server.
::Display* display() { return juce::XWindowSystem::getInstance()->getDisplay(); }
juce::X11Symbols& x11() { return *juce::X11Symbols::getInstance(); }
::Window rootWindow() { return x11().xDefaultRootWindow (display()); }

// JUCE's VST2 wrapper does not delete its editor while a modal window is open: it ends the
// modal state and deletes the editor at its next timer tick, when the host has already
// destroyed the window the editor's window lived in. Its last requests then name windows the
// server no longer has. JUCE's, not the plug-in's.
bool isTheVst2WrappersLateEditor (const HostedDisplay::XErrorSeen& error)
{
    int sharedMemory = 0, firstEvent = 0, firstError = 0;
    x11().xQueryExtension (display(), "MIT-SHM", &sharedMemory, &firstEvent, &firstError);
    // X_DestroyWindow, X_GetProperty; a picture put into a window that is gone.
    return ! error.onTheHostsConnection
           && ((error.code == BadWindow && (error.request == 4 || error.request == 20))
               || (error.code == BadDrawable && error.request == sharedMemory));
}

juce::String propertyText (::Window window, const char* name)
{
    const auto atom = x11().xInternAtom (display(), name, True);
    if (atom == 0)
        return {};
    ::Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (x11().xGetWindowProperty (display(), window, atom, 0, 256, False, AnyPropertyType, &type, &format, &count, &after, &data) != Success
        || data == nullptr)
        return {};
    const auto text = format == 8 ? juce::String::fromUTF8 (reinterpret_cast<const char*> (data), (int) count) : juce::String();
    x11().xFree (data);
    return text;
}

unsigned long processOf (::Window window)
{
    const auto atom = x11().xInternAtom (display(), "_NET_WM_PID", True);
    ::Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0, pid = 0;
    unsigned char* data = nullptr;
    if (atom != 0 && x11().xGetWindowProperty (display(), window, atom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after, &data) == Success
        && data != nullptr)
    {
        if (format == 32 && count == 1)
            pid = *reinterpret_cast<unsigned long*> (data);
        x11().xFree (data);
    }
    return pid;
}

// This process's shown top-level windows with the title; JUCE names a window by WM_NAME.
std::vector<::Window> windowsTitled (const juce::String& title)
{
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    std::vector<::Window> found;
    if (x11().xQueryTree (display(), rootWindow(), &root, &parent, &children, &count) == 0)
        return found;
    for (unsigned int i = 0; i < count; ++i)
    {
        XWindowAttributes attributes {};
        if (x11().xGetWindowAttributes (display(), children[i], &attributes) != 0 && attributes.map_state == IsViewable
            && processOf (children[i]) == (unsigned long) getpid() && propertyText (children[i], "WM_NAME") == title)
            found.push_back (children[i]);
    }
    if (children != nullptr)
        x11().xFree (children);
    return found;
}

juce::Rectangle<int> boundsOf (::Window window)
{
    XWindowAttributes attributes {};
    ::Window child = 0;
    int x = 0, y = 0;
    if (x11().xGetWindowAttributes (display(), window, &attributes) == 0
        || ! x11().xTranslateCoordinates (display(), window, rootWindow(), 0, 0, &x, &y, &child))
        return {};
    return { x, y, attributes.width, attributes.height };
}

// No test moves the display's pointer; events are sent to windows instead.
juce::Point<int> pointerPosition()
{
    ::Window root = 0, child = 0;
    int x = 0, y = 0, inX = 0, inY = 0;
    unsigned int state = 0;
    x11().xQueryPointer (display(), rootWindow(), &root, &child, &x, &y, &inX, &inY, &state);
    return { x, y };
}

// Events sent to a window go to the client that made it: the plug-in's connection.
void sendTo (::Window window, XEvent& event)
{
    x11().xSendEvent (display(), window, False, 0, &event);
    x11().xFlush (display());
}

// A left click at a point of the window, as the pointer would make it: moved there, pressed
// and released.
void clickAt (::Window window, int x, int y)
{
    const auto bounds = boundsOf (window);
    ::Time time = 1;
    for (const int type : { MotionNotify, ButtonPress, ButtonRelease })
    {
        XEvent event {};
        auto& button = event.xbutton;
        button.type = type;
        button.display = display();
        button.window = window;
        button.root = rootWindow();
        button.time = time++;
        button.x = x;
        button.y = y;
        button.x_root = bounds.getX() + x;
        button.y_root = bounds.getY() + y;
        button.state = type == ButtonRelease ? Button1Mask : 0;
        button.button = type == MotionNotify ? 0 : Button1;
        button.same_screen = True;
        sendTo (window, event);
    }
}

void pressReturn (::Window window)
{
    constexpr int keyPressType = 2;   // X's KeyPress, a name JUCE's headers take for a class

    x11().xSetInputFocus (display(), window, RevertToParent, CurrentTime);
    for (const int type : { keyPressType, KeyRelease })
    {
        XEvent event {};
        auto& key = event.xkey;
        key.type = type;
        key.display = display();
        key.window = window;
        key.root = rootWindow();
        key.time = CurrentTime;
        key.x = key.y = 1;
        key.keycode = x11().xKeysymToKeycode (display(), XK_Return);
        key.same_screen = True;
        sendTo (window, event);
    }
}

// What a window manager sends when the title bar's close button is pressed.
void askToClose (::Window window)
{
    XEvent event {};
    auto& message = event.xclient;
    message.type = ClientMessage;
    message.display = display();
    message.window = window;
    message.message_type = x11().xInternAtom (display(), "WM_PROTOCOLS", True);
    message.format = 32;
    message.data.l[0] = (long) x11().xInternAtom (display(), "WM_DELETE_WINDOW", True);
    message.data.l[1] = CurrentTime;
    sendTo (window, event);
}

juce::String logLine (int line, const char* message = "Delete my altert window")
{
    return "0:::" + juce::String (message) + ":::MyAlertWindow:::" + juce::String (line) + ":::";
}

class HostedDialogTest : public HostedWindowTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE (HostedWindowTest::SetUp());
        // The plug-in's JUCE names the close request by atoms it only looks up: the test
        // process makes them before any display opens (HostedDisplay).
        ASSERT_NE (x11().xInternAtom (display(), "WM_DELETE_WINDOW", True), 0u);
        unit.setControl (inputAddress, { unitInput, unitRange, 0, 0, 0 });
        unit.setStatusInterval (30);
        ASSERT_TRUE (unit.start()) << unit.lastError();
    }

    void removeInstances() override
    {
        second.reset();
        first.reset();
    }

    bool isForgiven (const HostedDisplay::XErrorSeen& error) const override
    {
        return editorClosedUnderAModalWindow && GetParam() == Format::vst2 && isTheVst2WrappersLateEditor (error);
    }

    static ::Window waitForWindow (const juce::String& title, int timeoutMs = openTimeoutMs)
    {
        std::vector<::Window> found;
        PluginHost::pumpUntil ([&] { return ! (found = windowsTitled (title)).empty(); }, timeoutMs);
        EXPECT_LE (found.size(), 1u) << "one window titled " << title;
        return found.empty() ? 0 : found.front();
    }

    static bool waitUntilGone (const juce::String& title, int timeoutMs = answerTimeoutMs)
    {
        return PluginHost::pumpUntil ([&] { return windowsTitled (title).empty(); }, timeoutMs);
    }

    static bool hearsTheUnit (juce::AudioPluginInstance& instance) { return showsTheUnitsInput (instance, unitInput); }

    // The first instance asks about the one unit on the network, whose serial number is not
    // the one it keeps; the question opens once the window is open, and the search is over.
    ::Window openTheQuestion()
    {
        storeSerial (1, storedSerial);
        first = create();
        if (first == nullptr)
            return 0;
        openEditor (*first);
        const auto pointer = pointerPosition();
        const auto question = waitForWindow (questionTitle);
        EXPECT_NE (question, 0u) << "no question";
        if (question != 0)
        {
            EXPECT_EQ (boundsOf (question), juce::Rectangle<int> (questionWidth, questionHeight).withPosition (pointer))
                << "its own size, where the mouse is";
        }
        EXPECT_TRUE (PluginHost::pumpUntil ([] { return linesInTodaysLog ("device finder done gesetzt") > 0; }, answerTimeoutMs));
        EXPECT_FALSE (hearsTheUnit (*first)) << "linked before the answer";
        return question;
    }

    SimulatedUnit unit { SimulatedUnit::Identity::at (addressA) };
    bool editorClosedUnderAModalWindow = false;
    std::unique_ptr<juce::AudioPluginInstance> first, second;
};
} // namespace

// "Ok", clicked where the engineer clicks it, deletes the question and links the unit it
// offered.
TEST_P (HostedDialogTest, TheOneUnitQuestionsOkLinksTheOfferedUnit)
{
    const auto question = openTheQuestion();
    ASSERT_NE (question, 0u);
    unit.clearReceived();

    clickAt (question, okX, okY);
    EXPECT_TRUE (waitUntilGone (questionTitle)) << "a synthesised click did not reach the question";
    EXPECT_TRUE (PluginHost::pumpUntil ([&] { return hearsTheUnit (*first); }, answerTimeoutMs))
        << "not linked: Input L at " << first->getParameters()[0]->getValue();
    EXPECT_FALSE (pathsTo (unit, "/info").empty()) << "the linked unit is asked for its status port afresh";
    EXPECT_EQ (linesInTodaysLog (logLine (60)), 1);
    EXPECT_EQ (linesInTodaysLog (logLine (62, "Delte my alert window done")), 1);
}

// The title bar's close button deletes the question and answers nothing: no link follows.
TEST_P (HostedDialogTest, TheOneUnitQuestionsCloseButtonLinksNothing)
{
    const auto question = openTheQuestion();
    ASSERT_NE (question, 0u);
    unit.clearReceived();

    askToClose (question);
    EXPECT_TRUE (waitUntilGone (questionTitle));
    EXPECT_EQ (linesInTodaysLog (logLine (83)), 1);
    EXPECT_EQ (linesInTodaysLog (logLine (85, "Delte my alert window done")), 1);
    EXPECT_EQ (linesInTodaysLog (logLine (60)), 0);

    PluginHost::pumpMessages (1500);
    EXPECT_FALSE (hearsTheUnit (*first));
    EXPECT_TRUE (pathsTo (unit, "/info").empty()) << testing::PrintToString (pathsTo (unit, "/"));
}

// A host closes the window and the instance while the question is still open: the question
// goes with its instance, and closing never waits for an answer.
TEST_P (HostedDialogTest, ClosingTheInstanceClosesItsQuestion)
{
    ASSERT_NE (openTheQuestion(), 0u);

    closeEditor();
    PluginHost::pumpMessages (100);
    EXPECT_EQ (windowsTitled (questionTitle).size(), 1u) << "the question outlives the plug-in's window";

    const auto start = juce::Time::getMillisecondCounterHiRes();
    first.reset();
    EXPECT_LT (PluginHost::millisecondsSince (start), 2000.0);
    EXPECT_TRUE (waitUntilGone (questionTitle, 2000));
    EXPECT_EQ (linesInTodaysLog (logLine (60)), 0) << "nothing answered";
}

//==============================================================================
// Two instances and one unit: the second one's stored unit is off, the only unit on the
// network is the first one's, and the second instance asks whether to share it. Return, or
// a click on OK, takes it: the second instance keeps it for the next session and drives it.
namespace
{
enum class ChooserAnswer { returnKey, clickOnOk };

class HostedChooserTest : public HostedDialogTest
{
protected:
    void chooseTheOccupiedUnit (ChooserAnswer answer)
    {
        storeAddress (1, addressA);
        storeAddress (2, addressB);   // switched off
        first = create();
        ASSERT_NE (first, nullptr);
        ASSERT_TRUE (PluginHost::pumpUntil ([&] { return hearsTheUnit (*first); }, openTimeoutMs)) << "the first instance links A";

        second = create();
        ASSERT_NE (second, nullptr);
        openEditor (*second);
        const auto chooser = waitForWindow (chooserTitle);
        ASSERT_NE (chooser, 0u) << "no chooser";
        EXPECT_EQ (storedAddress (2), addressB);

        unit.clearReceived();
        if (answer == ChooserAnswer::returnKey)
            pressReturn (chooser);
        else
            clickOkOf (chooser);
        ASSERT_TRUE (PluginHost::pumpUntil ([] { return storedAddress (2) == addressA; }, answerTimeoutMs))
            << (answer == ChooserAnswer::returnKey ? "Return" : "the click") << " did not reach the chooser: " << storedAddress (2);
        EXPECT_TRUE (waitUntilGone (chooserTitle, 2000)) << "the answered chooser stays on the screen";
        // The second instance takes A's positions, then its own host value reaches A.
        ASSERT_TRUE (PluginHost::pumpUntil ([&] { return ! pathsTo (unit, "/balance").empty(); }, answerTimeoutMs))
            << "the second instance never recalled the unit";
        unit.clearReceived();
        second->getParameters()[0]->setValue (hostValueOf (2));
        EXPECT_TRUE (PluginHost::pumpUntil ([&] { for (const auto& path : pathsTo (unit, "/knob?")) if (originOf (pairsOf (path)) == 2) return true; return false; }, answerTimeoutMs))
            << testing::PrintToString (pathsTo (unit, "/knob?"));
    }

    // The chooser's only button sits centred at the bottom, its foot at 95 % of the height.
    static void clickOkOf (::Window chooser)
    {
        const auto bounds = boundsOf (chooser);
        clickAt (chooser, bounds.getWidth() / 2, juce::roundToInt (bounds.getHeight() * 0.95) - 10);
    }
};
} // namespace

TEST_P (HostedChooserTest, ReturnSharesTheOccupiedUnit)
{
    chooseTheOccupiedUnit (ChooserAnswer::returnKey);
}

TEST_P (HostedChooserTest, AClickOnOkSharesTheOccupiedUnit)
{
    chooseTheOccupiedUnit (ChooserAnswer::clickOnOk);
}

// The chooser belongs to its instance: closing the instance closes it, and nothing is stored.
// With VST2 the wrapper deletes the editor only as the instance closes, and on the way hands
// its message loop back to a thread of its own, which must find the editor's window gone (the
// sanitizer build saw that thread repaint the window being destroyed).
TEST_P (HostedChooserTest, ClosingTheInstanceClosesItsChooser)
{
    storeAddress (1, addressA);
    storeAddress (2, addressB);
    first = create();
    ASSERT_NE (first, nullptr);
    ASSERT_TRUE (PluginHost::pumpUntil ([&] { return hearsTheUnit (*first); }, openTimeoutMs));
    second = create();
    ASSERT_NE (second, nullptr);
    openEditor (*second);
    ASSERT_NE (waitForWindow (chooserTitle), 0u);

    editorClosedUnderAModalWindow = true;
    closeEditor();
    const auto start = juce::Time::getMillisecondCounterHiRes();
    second.reset();
    EXPECT_LT (PluginHost::millisecondsSince (start), TestDeadlines::scaled (2000));
    EXPECT_TRUE (waitUntilGone (chooserTitle, 2000));
    EXPECT_EQ (storedAddress (2), addressB);
}

INSTANTIATE_FOR_BOTH_FORMATS (HostedDialogTest);
INSTANTIATE_FOR_BOTH_FORMATS (HostedChooserTest);
