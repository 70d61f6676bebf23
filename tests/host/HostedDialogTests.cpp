// The unit search's questions through the built binaries, seen and answered on the virtual
// display as the engineer would: the plug-in's own copy of JUCE keeps its components out of
// the host's reach, so the windows are found by their titles among the display's top-level
// windows and answered with X events sent to them. The one-unit question opens as a window
// of its own; its "Ok" links the offered unit, its title bar's close button answers nothing,
// and it goes with its instance. A second instance whose unit is off is offered the unit the
// first one drives; Return or a click on OK takes it and closes the chooser, and the chooser
// goes with its instance. A question, open or cancelled, gives way to the instance's own unit
// when that answers after all.

#include "HostedDisplay.h"
#include "HostedFormatTest.h"
#include "HostedUnits.h"
#include "TestDeadlines.h"
#include "TestEnvironment.h"
#include "sim/SimulatedUnit.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using TestEnvironment::linesInThePluginsLog;
using namespace HostedUnits;
using HostedDisplay::XWindowId, HostedDisplay::atomExists, HostedDisplay::windowsTitled, HostedDisplay::boundsOf,
    HostedDisplay::pointerPosition, HostedDisplay::clickAt, HostedDisplay::pressReturn, HostedDisplay::askToClose,
    HostedDisplay::isTheVst2WrappersLateEditor, HostedDisplay::unitInput;

namespace
{
const std::string addressA = "192.0.2.10", addressB = "192.0.2.11";
const std::string storedSerial = "VM99999999";   // no unit on the network has it
const juce::String questionTitle = "Where is my Friend?", chooserTitle = "More then one device found";
constexpr int questionWidth = 300, questionHeight = 160;
constexpr int okX = 48 + 88 / 2, okY = 96 + 32 / 2;   // the centre of the question's "Ok"
// The editor's first run decodes every picture: slow under the sanitizers and with many
// tests at once. Only a hang comes near these bounds.
constexpr int openTimeoutMs = 60000;
constexpr int answerTimeoutMs = 15000;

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
        ASSERT_TRUE (atomExists ("WM_DELETE_WINDOW"));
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

    static XWindowId waitForWindow (const juce::String& title, int timeoutMs = openTimeoutMs)
    {
        std::vector<XWindowId> found;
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
    XWindowId openTheQuestion()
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
        EXPECT_TRUE (PluginHost::pumpUntil ([] { return linesInThePluginsLog ("device finder done gesetzt") > 0; },
                                            answerTimeoutMs));
        EXPECT_FALSE (hearsTheUnit (*first)) << "linked before the answer";
        return question;
    }

    SimulatedUnit unit { SimulatedUnit::Identity::at (addressA) };
    bool editorClosedUnderAModalWindow = false;
    std::unique_ptr<juce::AudioPluginInstance> first, second;
};
}   // namespace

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
    EXPECT_EQ (linesInThePluginsLog (logLine (60)), 1);
    EXPECT_EQ (linesInThePluginsLog (logLine (62, "Delte my alert window done")), 1);
}

// The title bar's close button deletes the question and answers nothing: no link follows.
TEST_P (HostedDialogTest, TheOneUnitQuestionsCloseButtonLinksNothing)
{
    const auto question = openTheQuestion();
    ASSERT_NE (question, 0u);
    unit.clearReceived();

    askToClose (question);
    EXPECT_TRUE (waitUntilGone (questionTitle));
    EXPECT_EQ (linesInThePluginsLog (logLine (83)), 1);
    EXPECT_EQ (linesInThePluginsLog (logLine (85, "Delte my alert window done")), 1);
    EXPECT_EQ (linesInThePluginsLog (logLine (60)), 0);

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
    EXPECT_LT (PluginHost::millisecondsSince (start), HostedBounds::instanceCloseMs());
    EXPECT_TRUE (waitUntilGone (questionTitle, 2000));
    EXPECT_EQ (linesInThePluginsLog (logLine (60)), 0) << "nothing answered";
}

//==============================================================================
// The instance's stored unit is off when the session opens and another unit answers: the
// search asks about that one. The stored unit switched on some seconds later answers at its
// stored address with its stored serial number: the instance links it and takes its session
// to it whole, the question closes, and the other unit is left alone. The stored address stays
// the instance's throughout, whether the question was left open or cancelled.
namespace
{
enum class QuestionLeft
{
    open,
    cancelled
};

class HostedLateStoredUnitWindowTest : public HostedDialogTest
{
protected:
    void switchTheStoredUnitOnLate (QuestionLeft left)
    {
        auto stored = SimulatedUnit::Identity::at (addressB, "VELMOR 02");
        stored.serial = "VM00000002";   // the unit asked about keeps the fixture's VM00000001
        stored.statusPort = 4101;
        auto& storedUnit = HostedTest::startUnit (stored,
                                                  [] (SimulatedUnit& off)
                                                  {
                                                      off.setFault (SimulatedUnit::Fault::refusing);
                                                      off.setAnswersDiscovery (false);
                                                  });
        storeAddress (1, addressB);
        storeSerial (1, stored.serial);

        const auto start = juce::Time::getMillisecondCounterHiRes();
        first = createWithSession (sessionOf (1));
        ASSERT_NE (first, nullptr);
        openEditor (*first);
        const auto question = waitForWindow (questionTitle);
        ASSERT_NE (question, 0u) << "no question about the other unit";
        EXPECT_EQ (storedAddress (1), addressB) << "a unit the search only tried replaced the stored one";
        if (left == QuestionLeft::cancelled)
        {
            clickAt (question, cancelX, okY);
            ASSERT_TRUE (waitUntilGone (questionTitle)) << "a synthesised click did not reach the question";
        }

        PluginHost::pumpMessages (std::max (0, 6000 - (int) PluginHost::millisecondsSince (start)));
        storedUnit.setFault (SimulatedUnit::Fault::none);
        storedUnit.setAnswersDiscovery (true);

        EXPECT_TRUE (PluginHost::pumpUntil ([&] { return fullUploadFrom (storedUnit, 1); }, 21000))
            << "the stored unit never heard the session: " << testing::PrintToString (pathsTo (storedUnit, "/"));
        EXPECT_TRUE (askedForItsPort (storedUnit));
        EXPECT_TRUE (waitUntilGone (questionTitle)) << "the question stays open over the linked unit";
        EXPECT_EQ (storedAddress (1), addressB);
        EXPECT_EQ (pathsTo (unit, "/knob?"), Paths()) << "the unit asked about was driven";
        EXPECT_EQ (linesInThePluginsLog (logLine (60)), 0) << "the question was answered";
    }

    static constexpr int cancelX = 176 + 88 / 2;   // the centre of the question's "Cancel"
};
}   // namespace

TEST_P (HostedLateStoredUnitWindowTest, TheStoredUnitIsLinkedWhileTheQuestionIsOpen)
{
    switchTheStoredUnitOnLate (QuestionLeft::open);
}

TEST_P (HostedLateStoredUnitWindowTest, TheStoredUnitIsLinkedAfterTheQuestionWasCancelled)
{
    switchTheStoredUnitOnLate (QuestionLeft::cancelled);
}

//==============================================================================
// Two instances and one unit: the second one's stored unit is off, the only unit on the
// network is the first one's, and the second instance asks whether to share it. Return, or
// a click on OK, takes it: the second instance keeps it for the next session and drives it.
namespace
{
enum class ChooserAnswer
{
    returnKey,
    clickOnOk
};

class HostedChooserTest : public HostedDialogTest
{
protected:
    void chooseTheOccupiedUnit (ChooserAnswer answer)
    {
        storeAddress (1, addressA);
        storeAddress (2, addressB);   // switched off
        first = create();
        ASSERT_NE (first, nullptr);
        ASSERT_TRUE (PluginHost::pumpUntil ([&] { return hearsTheUnit (*first); }, openTimeoutMs))
            << "the first instance links A";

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
            << (answer == ChooserAnswer::returnKey ? "Return" : "the click")
            << " did not reach the chooser: " << storedAddress (2);
        EXPECT_TRUE (waitUntilGone (chooserTitle, 2000)) << "the answered chooser stays on the screen";
        // The second instance takes A's positions, then its own host value reaches A.
        ASSERT_TRUE (PluginHost::pumpUntil ([&] { return ! pathsTo (unit, "/balance").empty(); }, answerTimeoutMs))
            << "the second instance never recalled the unit";
        unit.clearReceived();
        second->getParameters()[0]->setValue (hostValueOf (2));
        EXPECT_TRUE (PluginHost::pumpUntil (
            [&]
            {
                for (const auto& path : pathsTo (unit, "/knob?"))
                    if (originOf (pairsOf (path)) == 2)
                        return true;
                return false;
            },
            answerTimeoutMs))
            << testing::PrintToString (pathsTo (unit, "/knob?"));
    }

    // The chooser's only button sits centred at the bottom, its foot at 95 % of the height.
    static void clickOkOf (XWindowId chooser)
    {
        const auto bounds = boundsOf (chooser);
        clickAt (chooser, bounds.getWidth() / 2, juce::roundToInt (bounds.getHeight() * 0.95) - 10);
    }
};
}   // namespace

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
// its message loop back to a thread of its own, which must find the editor's window gone and
// nothing left of the chooser's ended modal state (the sanitizer build saw that thread repaint
// the window being destroyed, and finish the chooser while the window's focus was taken apart).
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
INSTANTIATE_FOR_BOTH_FORMATS (HostedLateStoredUnitWindowTest);
