// The questions the unit search asks through the window, on the virtual display with real
// processors, windows and simulated units: the chooser of several units with another serial
// number, the one-unit question, the occupied units of a second instance, several requests
// in one tick, a newer chooser replacing an older one, dialogs that outlive their window or
// their instance, a VST2 window closed under its chooser, and a chooser closed when the
// instance's own unit answers meanwhile. Every way out of a chooser lets the waiting instance
// go on.
#include "NetTestSupport.h"
#include "WindowSnapshots.h"
#include "WindowTestSupport.h"
#include "host/PluginHost.h"
#include "sim/SimulatedUnit.h"

#include "core/GlobalData.h"
#include "editor/DeviceDialogs.h"
#include "editor/MyAlertWindow.h"
#include "editor/VellmorinEditor.h"
#include "link/TCPIP.h"
#include "plugin/VellmorinProcessor.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace WindowTestSupport;

namespace
{
const std::string storedSerial = "VM99999999";   // no unit on the network has it

SimulatedUnit::Identity identity (const std::string& address, const std::string& serial)
{
    auto unit = SimulatedUnit::Identity::at (address);
    unit.serial = serial;
    return unit;
}

void storeSerial (int instance, const std::string& serial)
{
    storeGuiSettings (instance, 0, serial, 0);
}

std::string storedAddress (int instance)
{
    return settingsFile (instance, "IP.txt").loadFileAsString().toStdString();
}

MyAlertWindow* openQuestion()
{
    for (int i = 0; i < juce::TopLevelWindow::getNumTopLevelWindows(); ++i)
        if (auto* question = dynamic_cast<MyAlertWindow*> (juce::TopLevelWindow::getTopLevelWindow (i)))
            return question;
    return nullptr;
}

class DeviceDialogTest : public TwoInstancesTest
{
protected:
    static juce::AlertWindow* held (DeviceDialogs::Holder holder) { return DeviceDialogs::GetHeld (holder); }

    static juce::ComboBox& devices (juce::AlertWindow& window)
    {
        auto* combo = window.getComboBoxComponent ("device");
        EXPECT_NE (combo, nullptr);
        return *combo;
    }

    // The chooser that a holder shows, once the timer has opened it.
    juce::AlertWindow* waitForChooser (DeviceDialogs::Holder holder, int milliseconds = linkTimeoutMs)
    {
        waitFor ([&] { return held (holder) != nullptr && held (holder)->isCurrentlyModal (false); }, milliseconds);
        return held (holder);
    }

    // The first instance's window, with no unit linked, asked to choose between the two
    // units that answered: the chooser opens at the window's next tick.
    void askTheFirstToChooseBetweenTwoUnits()
    {
        first.open();
        ASSERT_TRUE (first.reachesView (ViewNoDevice));

        auto& data = first.data();
        data.SetBroadcastIp (1, unitA);
        data.SetBroadcastIp (2, unitB);
        data.SetBroadcastCount (2);
        data.SetShowChooseDeviceAlert (true);
    }
};

int entryHolding (juce::ComboBox& combo, const std::string& text)
{
    for (int i = 0; i < combo.getNumItems(); ++i)
        if (combo.getItemText (i).contains (juce::String (text)))
            return i;
    return -1;
}
}   // namespace

// Two units, neither with the serial number the instance expects: the chooser names both by
// name, serial and address. Choosing the second links it and stores it; Cancel and Escape
// link nothing and store nothing; every answer ends the wait.
TEST_F (DeviceDialogTest, TheChooserOfUnitsWithAnotherSerialLinksTheChosenUnit)
{
    SimulatedUnit deviceA (identity (unitA, "VM00000001")), deviceB (identity (unitB, "VM00000002"));
    start (deviceA);
    start (deviceB);

    for (const juce::String answer : { "OK", "Cancel", "Escape" })
    {
        SCOPED_TRACE (answer);
        TestEnvironment::clearProductFolder();
        storeSerial (1, storedSerial);
        first.open();

        auto* chooser = waitForChooser (DeviceDialogs::Holder::otherDevices);
        ASSERT_NE (chooser, nullptr);
        EXPECT_EQ (chooser->getName(), "Where is my Vellmorin");
        EXPECT_TRUE (first.data().GetWaitingForDeviceChoice());
        auto& combo = devices (*chooser);
        ASSERT_EQ (combo.getNumItems(), 2);
        const int entryB = entryHolding (combo, " Ip : " + unitB);
        ASSERT_GE (entryB, 0);
        EXPECT_EQ (combo.getItemText (entryB),
                   juce::String ("Device Name : VELMOR 01 Serial : VELMOR 01 Ip : " + unitB));
        ASSERT_TRUE (first.reachesView (ViewNoDevice));
        WindowSnapshots::save (*chooser, "chooser-other-serial");

        const auto addressBefore = storedAddress (1);
        combo.setSelectedItemIndex (entryB);
        if (answer == "Escape")
            static_cast<juce::Component*> (chooser)->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
        else
            chooser->triggerButtonClick (answer);
        ASSERT_TRUE (waitFor ([&] { return ! first.data().GetWaitingForDeviceChoice(); }, answerTimeoutMs));
        EXPECT_FALSE (chooser->isVisible()) << "an answered chooser leaves the screen";

        if (answer == "OK")
        {
            EXPECT_EQ (first.data().GetDeviceIp(), unitB);
            EXPECT_EQ (storedAddress (1), unitB);
            EXPECT_TRUE (first.reachesView (ViewStereo, answerTimeoutMs)) << "the window shows the linked unit";
            EXPECT_TRUE (waitFor ([&] { return first.data().GetSerial() == "VM00000002"; }, answerTimeoutMs));
            EXPECT_EQ (first.processor->GetTCPIP()->GetIP(), unitB);
        }
        else
        {
            EXPECT_FALSE (first.data().GetDeviceFound());
            EXPECT_EQ (storedAddress (1), addressBefore);
            EXPECT_EQ (first.data().GetSerial(), storedSerial);
            PluginHost::pumpMessages (300);
            EXPECT_EQ (first.editor->GetViewMode(), ViewNoDevice);
        }
        first.close();
    }
}

// One unit with another serial number: the one-unit question at the mouse, its own size and
// texts. "Ok" links the unit and takes its answer text as the serial number, "Cancel" gives
// up, the title bar's close button answers nothing; each deletes the window and logs it.
TEST_F (DeviceDialogTest, TheOneUnitQuestionLinksOrGivesUp)
{
    SimulatedUnit deviceA (identity (unitA, "VM00000001"));
    start (deviceA);

    struct Case
    {
        const char* answer;
        int lineBefore, lineAfter;
    };
    for (const auto& c : { Case { "Ok", 60, 62 }, Case { "Cancel", 71, 73 }, Case { "close", 83, 85 } })
    {
        SCOPED_TRACE (c.answer);
        TestEnvironment::clearProductFolder();
        storeSerial (1, storedSerial);
        first.open();

        ASSERT_TRUE (waitFor ([] { return openQuestion() != nullptr; }, linkTimeoutMs));
        auto* question = openQuestion();
        EXPECT_EQ (question->getName(), "Where is my Friend?");
        EXPECT_EQ (question->getWidth(), MyAlertWindow::width);
        EXPECT_EQ (question->getHeight(), MyAlertWindow::height);
        EXPECT_EQ (question->GetMessageLabel().getText(),
                   "The Vellmorin which you normally use couldn't be found, but another Vellmorin was found. "
                   "Do you want to connect to this one?");
        EXPECT_TRUE (question->isAlwaysOnTop());
        WindowSnapshots::save (*question, "one-unit-question");
        question->setSize (500, 400);
        EXPECT_EQ (question->getWidth(), MyAlertWindow::width) << "its size never changes";
        EXPECT_TRUE (first.data().GetWaitingForDeviceChoice());
        ASSERT_TRUE (waitFor ([&] { return ! first.data().GetDeviceFinderRunning(); }, answerTimeoutMs));

        const juce::String answer (c.answer);
        if (answer == "close")
            question->closeButtonPressed();
        else
            (answer == "Ok" ? question->GetOkButton() : question->GetCancelButton()).triggerClick();
        ASSERT_TRUE (waitFor ([] { return openQuestion() == nullptr; }, answerTimeoutMs));

        const auto logged = [] (const char* message, int line)
        {
            return NetTestSupport::logHas ("0:::" + std::string (message)
                                           + ":::MyAlertWindow:::" + std::to_string (line) + ":::");
        };
        EXPECT_TRUE (logged ("Delete my altert window", c.lineBefore));
        EXPECT_TRUE (logged ("Delte my alert window done", c.lineAfter));

        if (answer == "Ok")
        {
            EXPECT_EQ (first.data().GetDeviceIp(), unitA);
            EXPECT_EQ (first.processor->GetTCPIP()->GetIP(), unitA);
            EXPECT_EQ (first.data().GetSerial(), "VELMOR 01");
            EXPECT_FALSE (first.data().GetWaitingForDeviceChoice());
            EXPECT_EQ (first.data().GetDeviceSearchActive(), 0);
            EXPECT_TRUE (first.reachesView (ViewStereo, answerTimeoutMs));
        }
        else if (answer == "Cancel")
        {
            EXPECT_FALSE (first.data().GetDeviceFound());
            EXPECT_FALSE (first.data().GetWaitingForDeviceChoice());
            EXPECT_EQ (first.data().GetDeviceSearchActive(), 0);
            EXPECT_EQ (first.data().GetSerial(), storedSerial);
        }
        else
        {
            EXPECT_TRUE (first.data().GetWaitingForDeviceChoice()) << "the close button answers nothing";
            EXPECT_FALSE (first.data().GetDeviceFound());
        }
        first.close();
    }
}

// Requests raised together open their dialogs in one tick. A newer chooser of the same holder
// replaces the older one, also another instance's, and the older one's instance stops
// waiting. Closing the window leaves the dialogs; closing the instance closes them and
// writes nothing.
TEST_F (DeviceDialogTest, DialogsReplaceEachOtherAndCloseWithTheirInstance)
{
    ASSERT_NO_FATAL_FAILURE (askTheFirstToChooseBetweenTwoUnits());
    auto& data = first.data();
    data.SetShowOtherDeviceAlert (true);
    PluginHost::pumpMessages (60);

    auto* choice = held (DeviceDialogs::Holder::deviceChoice);
    ASSERT_NE (choice, nullptr);
    EXPECT_EQ (choice->getName(), "More then one device found");
    EXPECT_EQ (devices (*choice).getItemText (0), juce::String (unitA));
    EXPECT_EQ (devices (*choice).getItemText (1), juce::String (unitB));
    EXPECT_NE (openQuestion(), nullptr);

    // The occupied units of another instance take the same holder.
    second.open();
    ASSERT_TRUE (second.reachesView (ViewNoDevice));
    second.data().SetBroadcastIp (1, unitB);
    second.data().SetBroadcastCount (1);
    second.data().SetShowDevicesOccupiedAlert (true);
    ASSERT_TRUE (waitFor ([&] { return held (DeviceDialogs::Holder::deviceChoice) != choice; }, answerTimeoutMs));
    EXPECT_EQ (held (DeviceDialogs::Holder::deviceChoice)->getComboBoxComponent ("device")->getItemText (0),
               juce::String (unitB));
    EXPECT_TRUE (second.data().GetWaitingForDeviceChoice());
    EXPECT_TRUE (waitFor ([&] { return ! data.GetWaitingForDeviceChoice(); }, answerTimeoutMs))
        << "the replaced chooser's instance waits no more";

    // The window closes; its instance's question stays and still belongs to the instance.
    first.editor.reset();
    PluginHost::pumpMessages (100);
    EXPECT_NE (openQuestion(), nullptr);

    second.close();
    EXPECT_EQ (held (DeviceDialogs::Holder::deviceChoice), nullptr) << "closed with its instance";
    first.close();
    PluginHost::pumpMessages (100);
    EXPECT_EQ (openQuestion(), nullptr);
    EXPECT_FALSE (settingsFile (1, "IP.txt").exists());
    EXPECT_FALSE (settingsFile (2, "IP.txt").exists());
}

// JUCE's VST2 wrapper ends the modal state of a chooser still open as it deletes the window,
// and on Linux hands the message loop to a thread of its own while the window is still being
// taken apart on the host's thread. Nothing of the ended chooser may be left for that thread:
// once the window is gone, with no message loop turned in between, the chooser has answered
// (nothing) and left the screen.
TEST_F (DeviceDialogTest, AVst2WindowClosedUnderItsChooserLeavesNothingOfItForLater)
{
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_VST);
    const juce::ScopeGuard nextPluginUnwrapped { [] {
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    } };
    ASSERT_NO_FATAL_FAILURE (askTheFirstToChooseBetweenTwoUnits());
    auto& data = first.data();
    auto* chooser = waitForChooser (DeviceDialogs::Holder::deviceChoice);
    ASSERT_NE (chooser, nullptr);
    ASSERT_TRUE (data.GetWaitingForDeviceChoice());

    // What the wrapper does as the host closes the window under the chooser.
    auto* modal = juce::Component::getCurrentlyModalComponent();
    ASSERT_EQ (modal, static_cast<juce::Component*> (chooser));
    modal->exitModalState (0);
    first.editor.reset();

    EXPECT_FALSE (chooser->isVisible()) << "the chooser's end is left to the message loop";
    EXPECT_FALSE (data.GetWaitingForDeviceChoice());
    EXPECT_EQ (held (DeviceDialogs::Holder::deviceChoice), chooser) << "the chooser still belongs to its instance";
    EXPECT_FALSE (settingsFile (1, "IP.txt").exists());
}

// Two instances and one unit: the second instance is offered the unit the first drives and
// asks; OK links it knowingly, Escape leaves it unlinked with its own address kept.
// An instance without a unit links its stored unit once it answers, but never one another
// instance drives: that takes the user's word. Here the user said no.
TEST_F (DeviceDialogTest, AnInstanceNeverTakesTheUnitAnotherDrivesByItself)
{
    SimulatedUnit deviceA (identity (unitA, "VM00000001"));
    start (deviceA);
    storeAddress (1, unitA);
    storeAddress (2, unitA);
    first.open();
    ASSERT_TRUE (first.reachesView (ViewStereo));

    second.open();
    auto* chooser = waitForChooser (DeviceDialogs::Holder::deviceChoice);
    ASSERT_NE (chooser, nullptr);
    static_cast<juce::Component*> (chooser)->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    ASSERT_TRUE (waitFor ([&] { return ! second.data().GetWaitingForDeviceChoice(); }, answerTimeoutMs));

    PluginHost::pumpMessages (6000);   // the stored unit is looked for every two seconds
    EXPECT_FALSE (second.data().GetDeviceFound()) << "the second instance took the first one's unit";
    EXPECT_TRUE (first.data().GetDeviceFound());
    second.close();
    first.close();
}

// The second instance's own unit is off, and it asks whether to share the unit the first
// drives. Its own unit, switched on while the chooser is open, answers at the stored address
// with the stored serial number: the instance links it, the chooser closes unanswered, the
// registration goes on with that unit and the window leaves the loading view for the panel.
TEST_F (DeviceDialogTest, TheStoredUnitAnsweringLateClosesTheChooserAndIsLinked)
{
    auto storedIdentity = identity (unitB, "VM00000002");
    storedIdentity.statusPort = 4101;
    SimulatedUnit deviceA (identity (unitA, "VM00000001")), deviceB (storedIdentity);
    deviceB.setFault (SimulatedUnit::Fault::refusing);   // switched off
    deviceB.setAnswersDiscovery (false);
    start (deviceA);
    start (deviceB);
    storeAddress (1, unitA);
    storeAddress (2, unitB);
    storeSerial (2, storedIdentity.serial);
    first.open();
    ASSERT_TRUE (first.reachesView (ViewStereo));

    second.open();
    ASSERT_NE (waitForChooser (DeviceDialogs::Holder::deviceChoice), nullptr);
    EXPECT_EQ (second.editor->GetViewMode(), ViewLoading);
    EXPECT_TRUE (second.data().GetAskedAboutOtherUnits());

    deviceB.setFault (SimulatedUnit::Fault::none);
    EXPECT_TRUE (second.reachesView (ViewStereo, answerTimeoutMs))
        << "the window stays on " << second.editor->GetViewMode();
    EXPECT_EQ (held (DeviceDialogs::Holder::deviceChoice), nullptr) << "the chooser stays open over the linked unit";
    EXPECT_FALSE (second.data().GetWaitingForDeviceChoice());
    EXPECT_FALSE (second.data().GetAskedAboutOtherUnits());
    EXPECT_EQ (second.processor->GetTCPIP()->GetIP(), unitB);
    EXPECT_EQ (storedAddress (2), unitB);
    EXPECT_EQ (first.processor->GetTCPIP()->GetIP(), unitA);
    second.close();
    first.close();
}

TEST_F (DeviceDialogTest, TheSecondInstanceAsksForAnOccupiedUnit)
{
    SimulatedUnit deviceA (identity (unitA, "VM00000001"));
    start (deviceA);

    for (const juce::String answer : { "OK", "Escape" })
    {
        SCOPED_TRACE (answer);
        TestEnvironment::clearProductFolder();
        storeAddress (1, unitA);
        storeAddress (2, unitB);   // switched off
        first.open();
        ASSERT_TRUE (first.reachesView (ViewStereo));

        second.open();
        auto* chooser = waitForChooser (DeviceDialogs::Holder::deviceChoice);
        ASSERT_NE (chooser, nullptr);
        EXPECT_EQ (chooser->getName(), "More then one device found");
        ASSERT_EQ (devices (*chooser).getNumItems(), 1);
        EXPECT_EQ (devices (*chooser).getItemText (0), juce::String (unitA));
        WindowSnapshots::save (*chooser, "chooser-occupied");

        deviceA.clearReceived();
        if (answer == "OK")
            chooser->triggerButtonClick ("OK");
        else
            static_cast<juce::Component*> (chooser)->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
        ASSERT_TRUE (waitFor ([&] { return ! second.data().GetWaitingForDeviceChoice(); }, answerTimeoutMs));

        if (answer == "OK")
        {
            EXPECT_TRUE (second.reachesView (ViewStereo, answerTimeoutMs));
            EXPECT_EQ (second.processor->GetTCPIP()->GetIP(), unitA);
            EXPECT_EQ (storedAddress (2), unitA);
            // The second instance takes the shared unit's positions, then drives it too.
            const auto heard = [&] (const std::string& prefix)
            {
                return waitFor (
                    [&]
                    {
                        for (const auto& request : deviceA.receivedRequests())
                            if (request.path.rfind (prefix, 0) == 0)
                                return true;
                        return false;
                    },
                    answerTimeoutMs);
            };
            ASSERT_TRUE (heard ("/balance")) << "the second instance never recalled the unit";
            deviceA.clearReceived();
            second.processor->setParameter (0, 0.37f);
            EXPECT_TRUE (heard ("/knob?2/")) << "the unit hears nothing of the second instance";
        }
        else
        {
            PluginHost::pumpMessages (500);
            EXPECT_FALSE (second.data().GetDeviceFound());
            EXPECT_EQ (storedAddress (2), unitB);
        }
        second.close();
        first.close();
    }
}
