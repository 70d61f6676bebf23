// The master's re-discovery against simulated units in the private test network: the lists
// of found and free units, the wait for a running unit search, and the ten-second rhythm.
#include "NetTestSupport.h"
#include "TestDeadlines.h"
#include "core/WorkerThreads.h"
#include "host/PluginHost.h"
#include "link/Broadcast.h"
#include "link/MasterDeviceChecker.h"
#include "sim/SimulatedUnit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <vector>

using namespace NetTestSupport;

namespace
{

// Reads entries 1 to count of one GlobalData list through the given const getter, so the found,
// listed and free lists can be compared as vectors; a count of 0 gives an empty vector.
std::vector<std::string> listOf (const GlobalData& data, std::string (GlobalData::*entry) (int) const, int count)
{
    std::vector<std::string> entries;
    for (int i = 1; i <= count; ++i)
        entries.push_back ((data.*entry) (i));
    return entries;
}

// One master's link, broadcast, worker threads and checker. The members are built in declaration
// order, and that order is needed: the broadcast reads the link's constants and data, and the
// checker takes the workers, the link and the broadcast.
struct Master
{
    Master() { TestEnvironment::clearProductFolder(); }

    // Asks for one check and waits up to a scaled five seconds. The result comes from the data's
    // done flag, so a check that has not finished in time reads as false.
    bool checkOnce()
    {
        checker.CheckNow();
        checker.WaitUntilCheckDone (TestDeadlines::scaled (5000));
        return link.data->GetDeviceCheckDone();
    }

    Link link;
    std::shared_ptr<Broadcast> broadcast = std::make_shared<Broadcast> (link.constants->GetShortName(), link.data);
    WorkerThreads workers;
    MasterDeviceChecker checker { workers, link.data, link.client, broadcast };
};
}   // namespace

TEST (MasterDeviceChecker, ListsTheUnitsThatAnswerAndThoseNoInstanceUses)
{
    struct Case
    {
        const char* name;
        std::vector<std::string> answering;
        // Instance number mapped to the address that instance reports; number 1 is the master.
        std::map<int, std::string> usedByInstance;
        // The answering units that no instance reports, in the order they were started.
        std::vector<std::string> expectedFree;
    };
    const Case cases[] = {
        { "one used by the master, one by instance 3", { unitA, unitB }, { { 1, unitA }, { 3, unitB } }, {} },
        { "one used by the master", { unitA, unitB }, { { 1, unitA } }, { unitB } },
        { "one unit nobody uses", { unitA }, {}, { unitA } },
        { "none answers", {}, { { 1, unitA } }, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        std::vector<std::unique_ptr<SimulatedUnit>> units;
        for (size_t i = 0; i < c.answering.size(); ++i)
        {
            // Each unit is named from its place in the list: "VELMOR 01", "VELMOR 02" and so on.
            units.push_back (std::make_unique<SimulatedUnit> (
                SimulatedUnit::Identity::at (c.answering[i], "VELMOR 0" + std::to_string (i + 1))));
            ASSERT_TRUE (units.back()->start()) << units.back()->lastError();
        }

        Master master;
        auto& data = *master.link.data;
        // What an earlier check left must not survive one that finds nothing.
        data.SetFoundDeviceIp (1, "192.0.2.44");
        data.SetFoundDeviceCount (1);
        // In the first case instance 3 lies past the stored count of 1, yet its unit must still
        // count as in use.
        for (const auto& [number, address] : c.usedByInstance)
            data.SetInstanceDeviceIp (number, address);
        data.SetInstanceIpCount (1);   // the in-use test looks past the last reporter's number

        ASSERT_TRUE (master.checkOnce());

        const int answered = (int) c.answering.size();
        EXPECT_EQ (data.GetDeviceListCount(), answered);
        EXPECT_EQ (data.GetFoundDeviceCount(), answered);
        // Sorted because the order in which units answer is not fixed.
        std::vector<std::string> found = listOf (data, &GlobalData::GetFoundDeviceIp, answered);
        std::sort (found.begin(), found.end());
        EXPECT_EQ (found, c.answering);
        // The device list must hold the found units in the same order, entry for entry.
        EXPECT_EQ (listOf (data, &GlobalData::GetDeviceListIp, answered),
                   listOf (data, &GlobalData::GetFoundDeviceIp, answered));
        // The free list is compared unsorted, so it must follow the order of the expected list.
        EXPECT_EQ (listOf (data, &GlobalData::GetFreeDeviceIp, data.GetFreeDeviceCount()), c.expectedFree);
        if (answered > 0)
        {
            EXPECT_EQ (data.GetDeviceListName (1).rfind ("VELMOR 0", 0), 0u) << data.GetDeviceListName (1);
        }

        EXPECT_TRUE (logHas ("0:::Check Device Thread started:::MasterDeviceChecker:::"));
        // The thread reports its check done before it logs its end.
        EXPECT_TRUE (waitWhile ([] { return ! logHas ("0:::Check Device Thread ended:::MasterDeviceChecker:::"); }, 5,
                                deadlineIn (TestDeadlines::scaled (2000))));
    }
}

// The check waits while the instance's unit search runs and broadcasts once it has ended;
// closing ends a waiting check without a broadcast.
TEST (MasterDeviceChecker, NeverOverlapsAUnitSearch)
{
    SimulatedUnit unit (SimulatedUnit::Identity::at (unitA));
    ASSERT_TRUE (unit.start()) << unit.lastError();

    for (const bool closeWhileWaiting : { false, true })
    {
        SCOPED_TRACE (closeWhileWaiting ? "closed while waiting" : "search ends");
        unit.clearReceived();
        Master master;
        auto& data = *master.link.data;
        // Marks a unit search as running, which the check has to wait out.
        data.SetDeviceSearchActive (1);

        master.checker.CheckNow();
        // A second request while the first one waits must not start another check.
        master.checker.CheckNow();
        // After 1.2 s the check is still waiting: it is not done and no discovery request has
        // reached the unit.
        juce::Thread::sleep (1200);
        EXPECT_FALSE (data.GetDeviceCheckDone());
        EXPECT_EQ (unit.discoveryRequestsReceived(), 0);

        // Either the exit request or the end of the search releases the waiting check.
        if (closeWhileWaiting)
            data.SetPleaseExit();
        else
            data.SetDeviceSearchActive (0);

        master.checker.WaitUntilCheckDone (5000);
        EXPECT_TRUE (data.GetDeviceCheckDone());
        // After an exit the done flag is set, but no discovery request was sent.
        EXPECT_EQ (unit.discoveryRequestsReceived(), closeWhileWaiting ? 0 : 1) << "one check, however often asked";
    }
}

TEST (MasterDeviceChecker, ChecksAgainEveryTenSeconds)
{
    SimulatedUnit unit (SimulatedUnit::Identity::at (unitA));
    ASSERT_TRUE (unit.start()) << unit.lastError();
    Master master;

    // Timed from before the first check, so the second check must come from the checker's own
    // interval and not from another request.
    const auto start = juce::Time::getMillisecondCounterHiRes();
    ASSERT_TRUE (master.checkOnce());
    // Two "ended" lines mean the requested check plus one timed check; the wait allows three
    // seconds beyond the interval.
    EXPECT_TRUE (PluginHost::pumpUntil ([] { return linesInLog ("Check Device Thread ended") == 2; },
                                        MasterDeviceChecker::checkIntervalMs + 3000));
    const auto elapsed = juce::Time::getMillisecondCounterHiRes() - start;
    EXPECT_GE (elapsed, MasterDeviceChecker::checkIntervalMs);
    // Exactly one discovery request per check, so no extra check ran in between.
    EXPECT_EQ (unit.discoveryRequestsReceived(), 2);
    EXPECT_EQ (master.link.data->GetFoundDeviceIp (1), unitA);
}
