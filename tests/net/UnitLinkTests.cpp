// Linking a unit, whichever way it comes, against simulated units inside the private test
// network: what each way writes, and that an instance which changes units listens on the
// new unit's status port.
#include "NetTestSupport.h"
#include "WindowTestSupport.h"
#include "host/PluginHost.h"
#include "sim/SimulatedUnit.h"

#include "core/GlobalData.h"
#include "link/InstanceTables.h"
#include "link/UnitLink.h"
#include "link/UnitProtocol.h"
#include "plugin/VellmorinProcessor.h"
#include "ui/Knob.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
// Each unit sends its status to a port of its own, and its Input L tells whose positions an
// instance took.
std::unique_ptr<SimulatedUnit> startPortedUnit (const std::string& address, int port, int input)
{
    auto identity = SimulatedUnit::Identity::at (address);
    identity.statusPort = port;
    auto unit = std::make_unique<SimulatedUnit> (identity);
    unit->setControl (UnitProtocol::KNOB_ADDR_INPUT, { input, 1023, 0, 0, 0 });
    unit->setStatusInterval (30);
    EXPECT_TRUE (unit->start()) << unit->lastError();
    return unit;
}

double inputOf (const VellmorinProcessor& processor)
{
    return processor.GetKnob (KnobInputL)->getValue();
}

// An instance linked to unit A until now, in the middle of a search, links unit B.
const std::string earlierSerial = "VM00000009";
constexpr int earlierPort = 4242, newUnitsPort = 4102;

struct LinkingInstance
{
    LinkingInstance()
    {
        TestEnvironment::clearProductFolder();
        auto& data = *link.data;
        link.client->UseAddress (unitA);
        data.SetDeviceIp (unitA);
        data.SetSerial (earlierSerial);
        data.SetStatusPort (earlierPort);
        data.SetDeviceFinderRunning (true);
        data.SetDeviceSearchActive (1);
    }

    std::string storedAddress() const
    {
        return link.files->GetSettingsFolder().getChildFile ("IP.txt").loadFileAsString().toStdString();
    }

    std::string storedSerialLine() const
    {
        const auto file = link.files->GetSettingsFolder().getChildFile ("GuiSettings.txt");
        return juce::StringArray::fromLines (file.loadFileAsString())[2].toStdString();
    }

    NetTestSupport::Link link;
};

// Fresh tables for the scope, given back reset at its end.
struct FreshInstanceTables
{
    FreshInstanceTables() { InstanceTables::forThisModule().ResetForTests(); }
    ~FreshInstanceTables() { InstanceTables::forThisModule().ResetForTests(); }
};

// Live numbers in the module's tables for this instance and another one.
struct TwoLiveNumbers : FreshInstanceTables
{
    const int own = InstanceTables::forThisModule().TakeNumber();
    const int other = InstanceTables::forThisModule().TakeNumber();
};
}   // namespace

// Every way of linking, as its options say: the client and the "IP" file take the new unit
// always; the rest as the way needs it. No way keeps unit A's status port.
TEST (UnitLinkWays, EachWayLinksTheUnitAsItsOptionsSay)
{
    struct Way
    {
        const char* name;
        const UnitLink::Options& options;
        std::string deviceIp, serial;
        int port;
        bool found, finderRunning;
        int searchActive;
        bool claimed;
    };
    const std::string unitsSerial = "VM00000002";
    const Way ways[] = {
        { "found by the search", UnitLink::foundBySearch, unitB, unitsSerial, newUnitsPort, true, false, 0, false },
        { "chosen in a dialog", UnitLink::chosenInDialog, unitB, earlierSerial, 0, true, false, 0, false },
        { "offered by the master", UnitLink::offeredByMaster, unitB, earlierSerial, 0, true, false, 1, true },
        { "chosen from the offer", UnitLink::chosenFromOffer, unitA, earlierSerial, 0, true, false, 1, true },
        { "answering again", UnitLink::answersAgain, unitB, earlierSerial, 0, true, true, 1, true },
        { "chosen unit read", UnitLink::chosenUnitRead, unitA, unitsSerial, newUnitsPort, false, true, 1, false },
    };
    auto identity = SimulatedUnit::Identity::at (unitB, "VELMOR 02");
    identity.serial = unitsSerial;
    identity.statusPort = newUnitsPort;
    SimulatedUnit unit (identity);
    ASSERT_TRUE (unit.start()) << unit.lastError();

    for (const auto& way : ways)
    {
        SCOPED_TRACE (way.name);
        const TwoLiveNumbers numbers;
        LinkingInstance instance;
        auto& data = *instance.link.data;

        EXPECT_TRUE (UnitLink (data, *instance.link.client, numbers.own).Link (unitB, way.options));

        EXPECT_EQ (instance.link.client->GetIP(), unitB);
        EXPECT_EQ (instance.storedAddress(), unitB);
        EXPECT_EQ (data.GetInstanceDeviceIp (1), unitB);
        EXPECT_EQ (data.GetDeviceIp(), way.deviceIp);
        EXPECT_EQ (data.GetSerial(), way.serial);
        EXPECT_EQ (data.GetStatusPort(), way.port);
        EXPECT_EQ (data.GetDeviceFound(), way.found);
        EXPECT_EQ (data.GetDeviceFinderRunning(), way.finderRunning);
        EXPECT_EQ (data.GetDeviceSearchActive(), way.searchActive);
        EXPECT_EQ (InstanceTables::forThisModule().IsClaimedByAnother (numbers.other, unitB), way.claimed);
    }
}

// The unit breaks off the reading of its serial number. A failed reading is no number: nothing
// is stored, in GlobalData or in the file, and a known number stays. The ways that read leave
// the number to be read again by the processor, unless the instance is closing; a way that
// keeps the number clears that for another unit, whose number it was, and not for its own.
TEST (UnitLinkWays, AFailedSerialReadingStoresNothing)
{
    struct Case
    {
        const char* name;
        const UnitLink::Options& options;
        std::string known;
        std::string linkedBefore;
        bool unreadBefore, closing;
        bool unread;
    };
    const Case cases[] = {
        { "found by the search, none known", UnitLink::foundBySearch, "", unitA, false, false, true },
        { "found by the search, one known", UnitLink::foundBySearch, earlierSerial, unitA, false, false, true },
        { "chosen unit read, none known", UnitLink::chosenUnitRead, "", unitA, false, false, true },
        { "found by the search while closing", UnitLink::foundBySearch, "", unitA, false, true, false },
        { "offered by the master, another unit's unread", UnitLink::offeredByMaster, "", unitA, true, false, false },
        { "answering again, its own unread", UnitLink::answersAgain, "", unitB, true, false, true },
    };
    auto identity = SimulatedUnit::Identity::at (unitB, "VELMOR 02");
    identity.statusPort = newUnitsPort;
    SimulatedUnit unit (identity);
    unit.setPathFault ("/dinfo", SimulatedUnit::Fault::closingEarly);
    ASSERT_TRUE (unit.start()) << unit.lastError();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const TwoLiveNumbers numbers;
        LinkingInstance instance;
        auto& data = *instance.link.data;
        data.SetSerial (c.known);
        data.SetSerialUnread (c.unreadBefore);
        instance.link.client->UseAddress (c.linkedBefore);
        if (c.closing)
            data.SetPleaseExit();

        EXPECT_TRUE (UnitLink (data, *instance.link.client, numbers.own).Link (unitB, c.options));

        EXPECT_EQ (data.GetSerial(), c.known);
        EXPECT_EQ (instance.storedSerialLine(), "Serial = " + c.known + ";");
        EXPECT_EQ (data.GetSerialUnread(), c.unread);
    }
}

// The unit another instance drives: an exclusive claim fails and the instance keeps what it
// had; the user's choice shares it; an instance without a number claims nothing and links.
TEST (UnitLinkWays, AnExclusiveClaimOnAUnitInUseChangesNothing)
{
    struct Case
    {
        const char* name;
        const UnitLink::Options& options;
        bool numbered, linked;
    };
    const Case cases[] = {
        { "offered by the master", UnitLink::offeredByMaster, true, false },
        { "answering again", UnitLink::answersAgain, true, false },
        { "chosen from the offer", UnitLink::chosenFromOffer, true, true },
        { "answering again, without a number", UnitLink::answersAgain, false, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const TwoLiveNumbers numbers;
        ASSERT_TRUE (
            InstanceTables::forThisModule().ClaimUnit (numbers.other, unitB, InstanceTables::Claim::exclusive));
        LinkingInstance instance;
        auto& data = *instance.link.data;
        const int number = c.numbered ? numbers.own : InstanceTables::noNumber;

        EXPECT_EQ (UnitLink (data, *instance.link.client, number).Link (unitB, c.options), c.linked);

        EXPECT_EQ (instance.link.client->GetIP(), c.linked ? unitB : unitA);
        EXPECT_EQ (instance.storedAddress(), c.linked ? unitB : "");
        EXPECT_EQ (data.GetStatusPort(), c.linked ? 0 : earlierPort);
        EXPECT_EQ (data.GetDeviceFound(), c.linked);
        EXPECT_EQ (InstanceTables::forThisModule().IsClaimedByAnother (numbers.other, unitB), c.numbered && c.linked);
    }
}

// A slave's unit is switched off; asked for the units again, the slave takes the free unit
// the master offers. That unit sends its status to another port than the one before: the
// slave must listen there, or it never hears the unit and never takes its positions.
TEST (UnitLinkStatusPort, ASlaveThatTakesAnotherUnitListensOnThatUnitsPort)
{
    using WindowTestSupport::waitFor;
    TestEnvironment::clearProductFolder();
    const FreshInstanceTables freshTables;
    const auto mastersUnit = startPortedUnit (unitA, 4110, 100);
    auto slavesUnit = startPortedUnit (unitB, 4111, 300);
    const auto freeUnit = startPortedUnit (unitC, 4112, 800);
    WindowTestSupport::storeAddress (1, unitA);
    WindowTestSupport::storeAddress (2, unitB);

    auto master = std::make_unique<VellmorinProcessor>();
    auto slave = std::make_unique<VellmorinProcessor>();
    auto& slaveData = *slave->GetGlobalData();
    auto& masterData = *master->GetGlobalData();
    ASSERT_FALSE (slaveData.GetIsMaster());
    ASSERT_TRUE (waitFor (
        [&] { return slaveData.GetDeviceFound() && std::abs (inputOf (*slave) - 300.0 / 1023.0) < 0.01; }, 20000))
        << "the slave never took its stored unit's positions";
    EXPECT_EQ (slaveData.GetStatusPort(), 4111);

    slavesUnit->stop();
    ASSERT_TRUE (waitFor ([&] { return ! slaveData.GetDeviceFound(); }, 15000))
        << "the switched-off unit was never lost";
    ASSERT_TRUE (waitFor (
        [&] { return masterData.GetFreeDeviceCount() == 1 && masterData.GetFreeDeviceIp (1) == unitC; }, 25000))
        << "the master never found the free unit";

    slave->SearchAgain (false);
    ASSERT_TRUE (waitFor ([&] { return slaveData.GetDeviceFound(); }, 15000)) << "the slave took no unit";
    EXPECT_EQ (slaveData.GetDeviceIp(), unitC);
    EXPECT_TRUE (waitFor ([&] { return std::abs (inputOf (*slave) - 800.0 / 1023.0) < 0.01; }, 10000))
        << "the slave never heard its new unit: it listens on port " << slaveData.GetStatusPort();
    EXPECT_EQ (slaveData.GetStatusPort(), 4112);

    slave.reset();
    master.reset();
    PluginHost::pumpMessages (20);
}
