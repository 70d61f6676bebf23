// Instances of one module coordinating through the mailbox, in this process: numbers and the
// master, the registration exchange, what a slave does with each kind of offer, and the
// faults the exchange must not have (a waiting master, two masters, lost messages, threads
// that outlive their instance). The master's lists are set by hand; a slave links only a
// unit that answers, so the units it may link run as simulated units.
#include "NetTestSupport.h"
#include "TestWaits.h"
#include "host/HostedUnits.h"
#include "host/PluginHost.h"
#include "link/InstanceTables.h"
#include "link/PluginCommunication.h"
#include "sim/SimulatedUnit.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

using namespace NetTestSupport;

namespace
{

InstanceTables& tables()
{
    return InstanceTables::forThisModule();
}

// One plug-in instance's coordination with its own shared objects.
struct CommunicatingInstance
{
    CommunicatingInstance()
        : communication (
            std::make_unique<PluginCommunication> (workers, link.data, link.client, link.files, link.constants))
    {
    }

    GlobalData& data() const { return *link.data; }
    int number() const { return communication->GetInstanceNumber(); }

    // A master whose search has ended, with these lists.
    void setMasterLists (const std::vector<std::string>& freeIps, const std::vector<std::string>& foundIps) const
    {
        for (size_t i = 0; i < freeIps.size(); ++i)
            data().SetFreeDeviceIp ((int) i + 1, freeIps[i]);
        data().SetFreeDeviceCount ((int) freeIps.size());
        for (size_t i = 0; i < foundIps.size(); ++i)
            data().SetFoundDeviceIp ((int) i + 1, foundIps[i]);
        data().SetFoundDeviceCount ((int) foundIps.size());
        data().SetDeviceFinderRunning (false);
    }

    Link link;
    WorkerThreads workers;
    std::unique_ptr<PluginCommunication> communication;
};

// Units A, B and C answer; D is switched off.
struct RunningUnits
{
    RunningUnits()
    {
        for (const auto& address : { unitA, unitB, unitC })
        {
            units.push_back (std::make_unique<SimulatedUnit> (SimulatedUnit::Identity::at (address)));
            EXPECT_TRUE (units.back()->start()) << units.back()->lastError();
        }
    }

    std::vector<std::unique_ptr<SimulatedUnit>> units;
};

using TestWaits::pumpUntil;

// Waits without running the message loop, as while a host creates instances in a row.
bool waitUntil (const std::function<bool()>& condition, int milliseconds)
{
    return TestWaits::waitUntil (condition, milliseconds, [] { juce::Thread::sleep (5); });
}

class PluginCommunicationTest : public testing::Test
{
protected:
    void SetUp() override
    {
        TestEnvironment::clearProductFolder();
        tables().ResetForTests();
    }
};
}   // namespace

//==============================================================================
TEST_F (PluginCommunicationTest, TheFirstIsMasterANumberIsNeverSharedAndTheLastResetsTheTables)
{
    HostedUnits::storeAddress (2, unitB);

    auto first = std::make_unique<CommunicatingInstance>();
    EXPECT_EQ (first->number(), 1);
    EXPECT_TRUE (first->data().GetIsMaster());
    EXPECT_TRUE (logHas ("35:::Plugin Count ist : 1:::PluginCommunication:::"));
    EXPECT_TRUE (logHas ("35:::Me is master:::PluginCommunication:::"));

    auto second = std::make_unique<CommunicatingInstance>();
    auto third = std::make_unique<CommunicatingInstance>();
    EXPECT_EQ (second->number(), 2);
    EXPECT_EQ (third->number(), 3);
    EXPECT_FALSE (second->data().GetIsMaster());
    EXPECT_EQ (second->data().GetSlaveNumber(), 2);
    EXPECT_EQ (second->data().GetInstanceIpCount(), 2);
    EXPECT_EQ (second->data().GetDeviceIp(), unitB) << "the slave loads the address of its own settings folder";

    // A gap is filled: the newcomer never gets a live instance's number (3).
    second.reset();
    EXPECT_EQ (PluginCommunication::GetInstanceCount(), 2);
    auto fourth = std::make_unique<CommunicatingInstance>();
    EXPECT_EQ (fourth->number(), 2);
    EXPECT_EQ (PluginCommunication::GetInstanceCount(), 3);

    ASSERT_TRUE (fourth->communication->SetMessage (77, 3));
    first.reset();
    fourth.reset();
    EXPECT_EQ (PluginCommunication::GetInstanceCount(), 1);
    EXPECT_EQ (PluginCommunication::GetMessage (3), 77) << "the tables stay while an instance lives";

    third.reset();
    EXPECT_EQ (PluginCommunication::GetInstanceCount(), 0);
    EXPECT_EQ (PluginCommunication::GetMessage (3), 0);
}

// Numbers from 99 on do not fit the tables: such an instance takes part in no exchange and
// writes nothing into them.
TEST_F (PluginCommunicationTest, WhenEveryNumberIsTakenANewInstanceWorksAlone)
{
    for (int number = 1; number <= InstanceTables::highestNumber; ++number)
        ASSERT_EQ (tables().TakeNumber(), number);

    {
        const CommunicatingInstance alone;
        EXPECT_EQ (alone.number(), InstanceTables::noNumber);
        EXPECT_FALSE (alone.data().GetIsMaster());
        EXPECT_FALSE (alone.data().GetDeviceFinderRunning()) << "its editor offers the address entry at once";
        EXPECT_FALSE (alone.communication->SetMessage (PluginCommunication::MsgRegister, 1));
        PluginHost::pumpMessages (300);
        EXPECT_EQ (PluginCommunication::GetMessage (1), 0);
        EXPECT_EQ (PluginCommunication::GetInstanceCount(), InstanceTables::highestNumber);
    }
    EXPECT_EQ (PluginCommunication::GetInstanceCount(), InstanceTables::highestNumber) << "it freed nobody's number";
}

TEST_F (PluginCommunicationTest, OnlyEntriesOneToNinetyEightAreRead)
{
    const CommunicatingInstance master;
    const CommunicatingInstance slave;
    ASSERT_TRUE (
        waitUntil ([] { return PluginCommunication::GetMessage (1) == PluginCommunication::MsgRegister; }, 2000));

    const struct
    {
        int entry, expected;
    } cases[] = { { -1, -1 }, { 0, -1 }, { 1, PluginCommunication::MsgRegister }, { 19, 0 }, { 20, 0 },
                  { 98, 0 },  { 99, -1 } };
    for (const auto& c : cases)
        EXPECT_EQ (PluginCommunication::GetMessage (c.entry), c.expected) << "entry " << c.entry;
    EXPECT_EQ (tables().GetMessage (1).sender, 2);
}

// Unknown codes are left alone; a message still waiting is never replaced.
TEST_F (PluginCommunicationTest, AWaitingMessageIsNeitherReplacedNorHandledWhenUnknown)
{
    const CommunicatingInstance master;
    const CommunicatingInstance slave;
    ASSERT_TRUE (
        waitUntil ([] { return PluginCommunication::GetMessage (1) == PluginCommunication::MsgRegister; }, 2000));
    EXPECT_FALSE (slave.communication->SetMessage (PluginCommunication::MsgRequestIpAgain, 1));

    ASSERT_TRUE (master.communication->SetMessage (77, 2));
    PluginHost::pumpMessages (600);
    EXPECT_EQ (PluginCommunication::GetMessage (2), 77);
}

// The host creates instances in a row on the message thread, so the master's timer cannot
// answer for a while: the slaves keep waiting instead of making themselves masters.
TEST_F (PluginCommunicationTest, AMasterThatCannotAnswerYetKeepsItsRole)
{
    const CommunicatingInstance master;
    std::vector<std::unique_ptr<CommunicatingInstance>> slaves;
    for (int i = 0; i < 3; ++i)
        slaves.push_back (std::make_unique<CommunicatingInstance>());
    master.data().SetDeviceFinderRunning (false);

    juce::Thread::sleep (1500);   // longer than a slave's hundred tries
    for (const auto& slave : slaves)
        EXPECT_FALSE (slave->data().GetIsMaster()) << "instance " << slave->number();

    EXPECT_TRUE (pumpUntil ([] { return linesInLog (":::Accept Register:::") == 3; }, 5000));
    for (const auto& slave : slaves)
        EXPECT_TRUE (pumpUntil ([&] { return ! slave->data().GetDeviceFinderRunning(); }, 5000))
            << "instance " << slave->number();
    EXPECT_EQ (linesInLog ("Me is master"), 1);
}

// The master's timer returns at once while the slave's entry is busy; the answer follows as
// soon as the entry is free.
TEST_F (PluginCommunicationTest, TheMasterNeverWaitsForABusySlaveEntry)
{
    const CommunicatingInstance master;
    master.setMasterLists ({}, {});
    ASSERT_TRUE (master.communication->SetMessage (77, 2) == false) << "no live instance 2 yet";
    const CommunicatingInstance slave;
    ASSERT_TRUE (master.communication->SetMessage (77, 2));
    ASSERT_TRUE (
        waitUntil ([] { return PluginCommunication::GetMessage (1) == PluginCommunication::MsgRegister; }, 2000));

    const auto start = juce::Time::getMillisecondCounterHiRes();
    PluginHost::pumpMessages (600);
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - start, 900.0);
    EXPECT_EQ (PluginCommunication::GetMessage (1), PluginCommunication::MsgRegister) << "kept for the next tick";

    tables().Clear (2);
    EXPECT_TRUE (pumpUntil ([&] { return ! slave.data().GetDeviceFinderRunning(); }, 5000));
    EXPECT_TRUE (logHas ("1:::Accept Register:::PluginCommunication:::"));
}

TEST_F (PluginCommunicationTest, NoOfferWhileTheMastersListsAreBeingMade)
{
    const RunningUnits units;
    const CommunicatingInstance master;
    master.setMasterLists ({ unitA }, { unitA });
    master.data().SetDeviceCheckDone (false);
    const CommunicatingInstance slave;

    ASSERT_TRUE (
        pumpUntil ([] { return PluginCommunication::GetMessage (1) == PluginCommunication::MsgRequestIp; }, 5000));
    PluginHost::pumpMessages (600);
    EXPECT_EQ (PluginCommunication::GetMessage (1), PluginCommunication::MsgRequestIp) << "the request waits";
    EXPECT_TRUE (slave.data().GetDeviceFinderRunning());

    master.data().SetDeviceCheckDone (true);
    EXPECT_TRUE (pumpUntil ([&] { return slave.data().GetDeviceFound(); }, 5000));
    EXPECT_EQ (slave.data().GetDeviceIp(), unitA);
}

//==============================================================================
// What a slave does with each kind of offer. The answer, where there is a question, is what
// the editor's chooser leaves: the chosen address in deviceIp with the chosen mark, or no
// choice at all (the user gave up), and the wait cleared. A unit in use by another instance
// is never linked without the user's say, also when it is the only one.
TEST_F (PluginCommunicationTest, TheSlaveLinksWhatItIsOfferedOrAsksTheUser)
{
    struct Case
    {
        const char* name;
        std::vector<std::string> freeIps, foundIps;
        std::string stored;
        std::optional<std::string> answer;   // the question comes and this is the answer ("": gave up)
        bool occupiedQuestion;
        std::string linked;   // the address reported and stored; empty: none
    };
    const Case cases[] = {
        { "stored unit offered", { unitA, unitB }, { unitA, unitB }, unitB, std::nullopt, false, unitB },
        { "one unit offered, the stored one switched off",
          { unitA },
          { unitA, unitB },
          unitD,
          std::nullopt,
          false,
          unitA },
        { "the only unit offered is switched off", { unitD }, { unitD }, "", std::nullopt, false, "" },
        { "several offered, none stored",
          { unitA, unitB, unitC },
          { unitA, unitB, unitC },
          unitD,
          unitB,
          false,
          unitB },
        { "several offered, the user gives up",
          { unitA, unitB, unitC },
          { unitA, unitB, unitC },
          unitD,
          "",
          false,
          "" },
        { "every unit in use", {}, { unitA, unitB }, unitD, unitB, true, unitB },
        { "every unit in use, no address chosen", {}, { unitA, unitB }, unitD, "", true, "" },
        { "one unit, in use, chosen", {}, { unitA }, unitD, unitA, true, unitA },
        { "one unit, in use, not chosen", {}, { unitA }, unitD, "", true, "" },
        { "nothing found", {}, {}, unitD, std::nullopt, false, "" },
        { "an empty entry is not offered", {}, { "" }, unitD, std::nullopt, false, "" },
    };
    const RunningUnits units;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        TestEnvironment::clearProductFolder();
        HostedUnits::storeAddress (2, c.stored);
        const int reportsBefore = linesInLog (":::IP Selected:::");

        auto master = std::make_unique<CommunicatingInstance>();
        master->setMasterLists (c.freeIps, c.foundIps);
        auto slave = std::make_unique<CommunicatingInstance>();
        auto& data = slave->data();

        if (c.answer)
        {
            ASSERT_TRUE (pumpUntil ([&] { return data.GetWaitingForDeviceChoice(); }, 10000));
            EXPECT_EQ (data.GetShowDevicesOccupiedAlert(), c.occupiedQuestion);
            EXPECT_EQ (data.GetShowChooseDeviceAlert(), ! c.occupiedQuestion);
            const auto& offered = c.occupiedQuestion ? c.foundIps : c.freeIps;
            ASSERT_EQ (data.GetBroadcastCount(), (int) offered.size());
            for (size_t i = 0; i < offered.size(); ++i)
                EXPECT_EQ (data.GetBroadcastIp ((int) i + 1), offered[i]);
            EXPECT_TRUE (data.GetDeviceFinderRunning()) << "the search ends with the answer";

            if (! c.answer->empty())
            {
                data.SetDeviceIp (*c.answer);
                data.SetDeviceChosen (true);
            }
            data.SetWaitingForDeviceChoice (false);
        }

        ASSERT_TRUE (pumpUntil ([&] { return linesInLog (":::IP Selected:::") > reportsBefore; }, 10000));
        EXPECT_FALSE (data.GetDeviceFinderRunning());
        EXPECT_EQ (data.GetDeviceFound(), ! c.linked.empty());
        EXPECT_EQ (master->data().GetInstanceDeviceIp (2), c.linked);
        EXPECT_EQ (HostedUnits::storedAddress (2), c.linked.empty() ? c.stored : c.linked)
            << "only a linked unit is stored";
        if (! c.answer)
        {
            EXPECT_FALSE (data.GetShowChooseDeviceAlert());
            EXPECT_FALSE (data.GetShowDevicesOccupiedAlert());
        }

        slave.reset();
        master.reset();
    }
}

// The stored unit is tried at its address first, whatever the master found; one that another
// instance drives is not taken.
TEST_F (PluginCommunicationTest, TheSlaveTriesItsStoredUnitBeforeTheOffer)
{
    const RunningUnits units;
    HostedUnits::storeAddress (2, unitB);
    HostedUnits::storeAddress (3, unitB);

    const CommunicatingInstance master;
    master.setMasterLists ({}, {});   // the master found nothing
    const CommunicatingInstance second;
    // Once its registration is accepted the slave tries its unit on a worker; the master would
    // record the slave's report on a tick of the message loop, so the loop stands still until
    // the slave has linked, however long that takes.
    ASSERT_TRUE (pumpUntil ([] { return linesInLog ("Accept Register Thread started") == 1; }, 10000));
    ASSERT_TRUE (waitUntil ([&] { return second.data().GetDeviceFound(); }, 10000));
    EXPECT_EQ (master.data().GetInstanceDeviceIp (2), "") << "the master's lists are not what linked it";
    ASSERT_TRUE (pumpUntil ([&] { return master.data().GetInstanceDeviceIp (2) == unitB; }, 5000));

    const CommunicatingInstance third;   // stored the unit the second drives: offered nothing free, so asked
    ASSERT_TRUE (pumpUntil ([&] { return linesInLog (":::IP Selected:::") == 2; }, 10000));
    EXPECT_FALSE (third.data().GetDeviceFound());
    EXPECT_EQ (HostedUnits::storedAddress (3), unitB);
}

// The slaves' registrations race to the master: while the second still tries the unit it
// stored (its check held by the unit), the third, whose own unit is off, asks for free units.
// The second's unit is not offered to it as free, nor linked by it: the third is asked.
TEST_F (PluginCommunicationTest, AUnitASlaveStoredIsNotOfferedToAnotherBeforeItsTry)
{
    const RunningUnits units;
    auto& unitsB = *units.units[1];
    unitsB.setPathFault ("/dinfo", SimulatedUnit::Fault::silent, 1, 1);   // the second's check waits
    HostedUnits::storeAddress (2, unitB);
    HostedUnits::storeAddress (3, unitD);

    const CommunicatingInstance master;
    master.setMasterLists ({ unitB }, { unitA, unitB });
    const CommunicatingInstance second;
    ASSERT_TRUE (pumpUntil ([&] { return ! HostedUnits::pathsTo (unitsB, "/dinfo").empty(); }, 10000));

    const CommunicatingInstance third;
    ASSERT_TRUE (
        pumpUntil ([&] { return third.data().GetDeviceFound() || third.data().GetWaitingForDeviceChoice(); }, 10000));
    EXPECT_FALSE (third.data().GetDeviceFound()) << "the third linked " << third.link.client->GetIP();
    EXPECT_EQ (HostedUnits::pathsTo (unitsB, "/dinfo").size(), 1u) << "the third checked the second's unit";
    EXPECT_EQ (HostedUnits::storedAddress (3), unitD);
}

// Both reports count, whatever their order, and a slave that closes frees its unit.
TEST_F (PluginCommunicationTest, EveryReportCountsUntilItsInstanceCloses)
{
    const RunningUnits units;
    HostedUnits::storeAddress (2, unitB);
    HostedUnits::storeAddress (3, unitC);
    const CommunicatingInstance master;
    master.setMasterLists ({ unitB, unitC }, { unitA, unitB, unitC });
    auto second = std::make_unique<CommunicatingInstance>();
    const CommunicatingInstance third;

    ASSERT_TRUE (pumpUntil (
        [&]
        { return master.data().GetInstanceDeviceIp (2) == unitB && master.data().GetInstanceDeviceIp (3) == unitC; },
        5000));
    EXPECT_EQ (master.data().GetInstanceIpCount(), 3);

    second.reset();
    EXPECT_TRUE (pumpUntil ([&] { return master.data().GetInstanceDeviceIp (2).empty(); }, 1000));
    EXPECT_EQ (master.data().GetInstanceDeviceIp (3), unitC);
}

TEST_F (PluginCommunicationTest, EverySlaveMirrorsTheMastersDeviceListWithinTwoTicks)
{
    const CommunicatingInstance master;
    const CommunicatingInstance slave;
    master.data().SetDeviceListIp (1, unitA);
    master.data().SetDeviceListIp (2, unitB);
    master.data().SetDeviceListCount (2);

    EXPECT_TRUE (pumpUntil ([&] { return slave.data().GetDeviceListCount() == 2; },
                            2 * PluginCommunication::timerPeriodMs + 50));
    EXPECT_EQ (slave.data().GetDeviceListIp (1), unitA);
    EXPECT_EQ (slave.data().GetDeviceListIp (2), unitB);

    master.data().SetDeviceListCount (1);
    EXPECT_TRUE (pumpUntil ([&] { return slave.data().GetDeviceListCount() == 1; },
                            2 * PluginCommunication::timerPeriodMs + 50));
}

//==============================================================================
// The master goes first: a slave takes its number, and a newcomer registers with it.
TEST_F (PluginCommunicationTest, WhenTheMasterClosesASlaveTakesOverAndAnswersNewcomers)
{
    auto master = std::make_unique<CommunicatingInstance>();
    master->setMasterLists ({}, {});
    const CommunicatingInstance slave;
    ASSERT_TRUE (pumpUntil ([&] { return ! slave.data().GetDeviceFinderRunning(); }, 5000));
    ASSERT_TRUE (pumpUntil ([] { return PluginCommunication::GetMessage (1) == 0; }, 5000));

    master.reset();
    EXPECT_EQ (PluginCommunication::GetInstanceCount(), 1);
    ASSERT_TRUE (pumpUntil ([&] { return slave.data().GetIsMaster(); }, 2 * PluginCommunication::timerPeriodMs + 50));
    EXPECT_EQ (slave.number(), 1);
    EXPECT_EQ (linesInLog ("Me is master"), 2);

    // Number 2 stays taken: the new master goes on using its settings folder.
    const CommunicatingInstance newcomer;
    EXPECT_EQ (newcomer.number(), 3);
    EXPECT_FALSE (newcomer.data().GetIsMaster());
    EXPECT_TRUE (pumpUntil ([&] { return ! newcomer.data().GetDeviceFinderRunning(); }, 5000));
    EXPECT_EQ (linesInLog ("Me is master"), 2);
}

// A slave waiting for the master's entry, or for the user's answer, ends with its instance.
TEST_F (PluginCommunicationTest, AWaitingSlaveStopsWhenItsInstanceCloses)
{
    for (const bool waitsForTheUser : { false, true })
    {
        SCOPED_TRACE (waitsForTheUser ? "waiting for the user's answer" : "waiting for the master's entry");
        TestEnvironment::clearProductFolder();
        const int unfinishedBefore = linesInLog ("still running at close");

        auto master = std::make_unique<CommunicatingInstance>();
        master->setMasterLists ({ unitA, unitB }, { unitA, unitB });
        auto slave = std::make_unique<CommunicatingInstance>();
        auto other = std::make_unique<CommunicatingInstance>();   // waits behind the first one's message

        if (waitsForTheUser)
            ASSERT_TRUE (pumpUntil ([&] { return slave->data().GetWaitingForDeviceChoice(); }, 5000));
        else
            ASSERT_TRUE (waitUntil (
                [] { return PluginCommunication::GetMessage (1) == PluginCommunication::MsgRegister; }, 2000));

        const auto start = juce::Time::getMillisecondCounterHiRes();
        (waitsForTheUser ? slave : other).reset();
        EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - start, 200.0);
        EXPECT_EQ (linesInLog ("still running at close"), unfinishedBefore);

        other.reset();
        slave.reset();
        master.reset();
    }
}

// The slave's waiting thread is one of its instance's workers: the instance's close (the quit
// flag, then the one wait for every worker, before any part is freed) ends it and waits for it.
TEST_F (PluginCommunicationTest, TheInstancesCloseEndsAndWaitsForAWaitingSlave)
{
    const int unfinishedBefore = linesInLog ("still running at close");
    auto master = std::make_unique<CommunicatingInstance>();
    master->setMasterLists ({ unitA, unitB }, { unitA, unitB });
    auto slave = std::make_unique<CommunicatingInstance>();
    ASSERT_TRUE (pumpUntil ([&] { return slave->data().GetWaitingForDeviceChoice(); }, 5000));
    ASSERT_GT (slave->workers.getLiveCount(), 0);

    slave->data().SetPleaseExit();
    slave->workers.close (deadlineIn (WorkerThreads::closeBoundMs), slave->link.constants->GetProductName());
    EXPECT_EQ (slave->workers.getLiveCount(), 0);
    EXPECT_EQ (linesInLog ("still running at close"), unfinishedBefore);
    EXPECT_FALSE (slave->workers.start ([] {}));

    slave.reset();
    master.reset();
}
