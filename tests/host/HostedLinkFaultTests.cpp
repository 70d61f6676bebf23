// Two instances of the built binaries in one host sharing simulated units when the network
// does not play along: a stored unit that accepts connections but never answers, a unit
// already in use by the other instance, two units with one name, a slave whose stored unit
// the master cannot offer, and a stored unit switched on late while another unit answers.
// Each scenario checks which unit receives which request and what each instance keeps in its
// "IP" file: a slave that took the wrong unit would overwrite the other track's settings on it.

#include "HostedFormatTest.h"
#include "HostedState.h"
#include "HostedUnits.h"
#include "TestEnvironment.h"
#include "sim/SimulatedUnit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <ostream>

using Format = PluginHost::Format;
using TestEnvironment::linesInThePluginsLog;
using HostedUnits::fullUploadFrom;
using HostedUnits::fullUploadsTo;
using HostedUnits::originOf;
using HostedUnits::pairsOf;
using HostedUnits::sessionOf;
using HostedUnits::Paths;
using HostedUnits::pathsTo;
using HostedUnits::storeAddress;
using HostedUnits::storedAddress;
using HostedUnits::storeSerial;

namespace
{
const std::string serialA = "VM00000001", serialB = "VM00000002", serialC = "VM00000003";

// The session a host restores into an instance as it opens it: once linked, the instance
// uploads it whole, which shows which unit it took.
juce::MemoryBlock session()
{
    juce::String children;
    for (int i = 0; i < 20; ++i)
        children << "<Knob" << i << ">" << (i == 2 ? "3" : "0.5") << "</Knob" << i << ">";
    return HostedState::chunkWith (children + "<AutoGain>0</AutoGain><DualMono>0</DualMono>");
}

class HostedLinkFaultTest : public HostedTest
{
protected:
    Format format() const override { return Format::vst3; }

    // Not started. Each unit sends its status to a port of its own: the instances of one
    // process share the host's address.
    SimulatedUnit& addUnit (const std::string& address, const std::string& name, const std::string& serial)
    {
        auto identity = SimulatedUnit::Identity::at (address, name);
        identity.serial = serial;
        identity.statusPort = 4100 + (int) units.size();
        units.push_back (std::make_unique<SimulatedUnit> (identity));
        units.back()->setStatusInterval (30);
        return *units.back();
    }

    static void start (SimulatedUnit& unit) { ASSERT_TRUE (unit.start()) << unit.lastError(); }

    // A slave of a session: the host restores its state right after creating it.
    std::unique_ptr<juce::AudioPluginInstance> createWithSession() const
    {
        return HostedTest::createWithSession (session());
    }

    // Long past the slave's registration, its search and the master's offer, and long
    // enough for a link to end in an upload.
    static void letTheSlaveSettle() { PluginHost::pumpMessages (3000); }
};

// The host's own timer: the largest time between two of its ticks is how long the host's
// message loop was held, by a plug-in's callback or by a call into the plug-in.
class HostTickGaps : private juce::Timer
{
public:
    HostTickGaps() { startTimer (10); }
    ~HostTickGaps() override { stopTimer(); }

    double largestMs() const { return largest; }

private:
    void timerCallback() override
    {
        const auto now = juce::Time::getMillisecondCounterHiRes();
        if (last > 0.0)
            largest = std::max (largest, now - last);
        last = now;
    }

    double last = 0.0, largest = 0.0;
};

class HostedSilentUnitTest : public HostedLinkFaultTest, public testing::WithParamInterface<Format>
{
protected:
    Format format() const override { return GetParam(); }

    // A host change of Input L goes out as a request of its own to the unit's address 2.
    static bool reachesTheUnit (juce::AudioPluginInstance& instance, const SimulatedUnit& unit, float value,
                                int timeoutMs)
    {
        const auto before = pathsTo (unit, "/knob?2/").size();
        automate (instance, 0, value);
        return PluginHost::pumpUntil ([&] { return pathsTo (unit, "/knob?2/").size() > before; }, timeoutMs);
    }

    // A change made before the link is replaced by the unit's positions when the link recalls
    // them, so changes are made until one arrives.
    static bool synchronised (juce::AudioPluginInstance& instance, const SimulatedUnit& unit)
    {
        for (int attempt = 0; attempt < 15; ++attempt)
            if (reachesTheUnit (instance, unit, 0.6f + 0.01f * (float) attempt, 1000))
                return true;
        return false;
    }
};

// The slave's stored unit accepts a connection and then holds it without a byte: every wait
// on it runs out only after the client's bound of seconds. Meanwhile the host goes on, the
// master's host changes keep reaching the master's unit, the silent unit is never linked,
// and closing does not wait for it. The scenario runs past that bound, so a check that ran
// on the message thread, or a link after a check that timed out, would show.
TEST_P (HostedSilentUnitTest, ASilentStoredUnitHoldsNobodyUpAndIsNotLinked)
{
    auto& a = addUnit (unitA, "VELMOR 01", serialA);
    auto& b = addUnit (unitB, "VELMOR 02", serialB);
    b.setFault (SimulatedUnit::Fault::silent);
    start (a);
    start (b);
    storeAddress (1, unitA);
    storeAddress (2, unitB);

    auto first = create();
    ASSERT_NE (first, nullptr);
    ASSERT_TRUE (synchronised (*first, a)) << "the first instance never synchronised with its unit";

    const HostTickGaps gaps;
    const auto slaveCreated = juce::Time::getMillisecondCounterHiRes();
    auto second = createWithSession();
    ASSERT_NE (second, nullptr);
    EXPECT_TRUE (PluginHost::pumpUntil ([&] { return ! pathsTo (b, "/dinfo").empty(); }, 5000))
        << "the second instance never checked its stored unit";

    for (int step = 1; juce::Time::getMillisecondCounterHiRes() - slaveCreated < 6500.0; ++step)
    {
        const auto value = (float) (step % 40 + 10) / 100.0f;   // never the value before
        EXPECT_TRUE (reachesTheUnit (*first, a, value, 1000)) << "host change " << step;
        PluginHost::pumpMessages (100);
    }
    EXPECT_LT (gaps.largestMs(), TestDeadlines::scaled (500));

    EXPECT_EQ (pathsTo (b, "/info"), Paths());
    EXPECT_EQ (pathsTo (b, "/knob?"), Paths());
    EXPECT_EQ (storedAddress (2), unitB);
    EXPECT_EQ (storedAddress (1), unitA);

    const auto beforeClose = juce::Time::getMillisecondCounterHiRes();
    second.reset();
    first.reset();
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - beforeClose, HostedBounds::instanceCloseMs());
}

INSTANTIATE_TEST_SUITE_P (Formats, HostedSilentUnitTest, testing::Values (Format::vst3, Format::vst2),
                          HostedPlugins::testName);

// The slave's own unit is switched off and the master offers only its own unit: the slave
// asks the user, and without an answer it leaves the master's unit alone and keeps its own
// address for the next session.
TEST_F (HostedLinkFaultTest, AUnitInUseIsNotTakenWithoutAsking)
{
    auto& a = addUnit (unitA, "VELMOR 01", serialA);
    addUnit (unitB, "VELMOR 02", serialB);   // switched off
    start (a);
    storeAddress (1, unitA);
    storeAddress (2, unitB);

    auto first = create();
    ASSERT_NE (first, nullptr);
    ASSERT_TRUE (waitForTheMastersLists());
    a.clearReceived();

    auto second = createWithSession();
    ASSERT_NE (second, nullptr);
    letTheSlaveSettle();
    automate (*second, 0, 0.9f);   // a linked slave would send it
    PluginHost::pumpMessages (800);

    EXPECT_EQ (pathsTo (a, "/knob?"), Paths());
    EXPECT_EQ (pathsTo (a, "/info"), Paths());
    EXPECT_EQ (storedAddress (2), unitB);
    EXPECT_EQ (storedAddress (1), unitA);
}

// The stored unit is switched off when the session opens and another unit answers: the
// master's search asks about that unit, and a slave is offered only the master's unit; the
// question waits for a window that is never opened. Switched on some seconds later, the
// stored unit answers at its stored address with its stored serial number: the instance links
// it and uploads its session whole, and leaves the other unit alone. The stored address
// stays the instance's all along: a unit the search only tried never replaces it.
struct LateStoredUnitCase
{
    const char* name;
    bool slave;   // else the master, whose own search asks
};

void PrintTo (const LateStoredUnitCase& c, std::ostream* stream)
{
    *stream << c.name;
}

class HostedLateStoredUnitTest : public HostedLinkFaultTest, public testing::WithParamInterface<LateStoredUnitCase>
{
};

TEST_P (HostedLateStoredUnitTest, TheStoredUnitSwitchedOnLateIsLinkedWithoutAWindow)
{
    const bool slave = GetParam().slave;
    const int own = slave ? 2 : 1;
    auto& a = addUnit (unitA, "VELMOR 01", serialA);
    auto& b = addUnit (unitB, "VELMOR 02", serialB);
    b.setFault (SimulatedUnit::Fault::refusing);   // switched off
    b.setAnswersDiscovery (false);
    start (a);
    start (b);
    storeAddress (own, unitB);
    storeSerial (own, serialB);

    std::unique_ptr<juce::AudioPluginInstance> master;
    if (slave)
    {
        storeAddress (1, unitA);
        master = create();
        ASSERT_NE (master, nullptr);
        ASSERT_TRUE (waitForTheMastersLists());
        a.clearReceived();
    }

    const auto created = juce::Time::getMillisecondCounterHiRes();
    auto instance = HostedTest::createWithSession (sessionOf (own));
    ASSERT_NE (instance, nullptr);
    // The question is raised: by the master's search, or by the slave's registration once the
    // master offered its unit.
    const auto asked = slave ? "IP's zur abgabe bereit" : "device finder done gesetzt";
    ASSERT_TRUE (PluginHost::pumpUntil ([&] { return linesInThePluginsLog (asked) > 0; }, 20000));
    PluginHost::pumpMessages (std::max (0, 6000 - (int) PluginHost::millisecondsSince (created)));
    EXPECT_EQ (storedAddress (own), unitB) << "a unit the search only tried replaced the stored one";

    b.setFault (SimulatedUnit::Fault::none);
    b.setAnswersDiscovery (true);
    EXPECT_TRUE (PluginHost::pumpUntil ([&] { return fullUploadFrom (b, own); }, 21000))
        << "the stored unit never heard the session: " << testing::PrintToString (pathsTo (b, "/"));
    EXPECT_TRUE (askedForItsPort (b));
    EXPECT_EQ (storedAddress (own), unitB);
    for (const auto& path : pathsTo (a, "/knob?"))
    {
        EXPECT_NE (originOf (pairsOf (path)), own) << "the other unit was driven: " << path;
    }
    if (slave)
    {
        EXPECT_EQ (storedAddress (1), unitA);
    }
}

INSTANTIATE_TEST_SUITE_P (Cases, HostedLateStoredUnitTest,
                          testing::Values (LateStoredUnitCase { "Master", false },
                                           LateStoredUnitCase { "Slave", true }),
                          [] (const testing::TestParamInfo<LateStoredUnitCase>& caseInfo)
                          { return std::string (caseInfo.param.name); });

// Units leave the factory with one name. The discovery must keep both answers: a master
// that saw only one unit would take it and have nothing free to offer. Neither instance has
// a unit stored, so whichever answers first is the master's, whatever the order.
TEST_F (HostedLinkFaultTest, TwoUnitsWithOneNameAreToldApartByTheirAddresses)
{
    auto& a = addUnit (unitA, "VELMOR 01", serialA);
    auto& b = addUnit (unitB, "VELMOR 01", serialB);
    start (a);
    start (b);

    auto first = create();
    ASSERT_NE (first, nullptr);
    ASSERT_TRUE (waitForTheMastersLists());
    const auto mastersAddress = storedAddress (1);
    ASSERT_TRUE (mastersAddress == unitA || mastersAddress == unitB) << mastersAddress;
    auto& mastersUnit = mastersAddress == unitA ? a : b;
    auto& freeUnit = mastersAddress == unitA ? b : a;
    mastersUnit.clearReceived();
    freeUnit.clearReceived();

    auto second = createWithSession();
    ASSERT_NE (second, nullptr);
    EXPECT_TRUE (PluginHost::pumpUntil ([&] { return fullUploadsTo (freeUnit) > 0; }, 10000))
        << "requests at the free unit: " << testing::PrintToString (pathsTo (freeUnit, "/"));
    PluginHost::pumpMessages (300);

    EXPECT_NE (pathsTo (freeUnit, "/info"), Paths());
    EXPECT_EQ (fullUploadsTo (freeUnit), 1);
    EXPECT_EQ (pathsTo (mastersUnit, "/knob?"), Paths());
    EXPECT_EQ (storedAddress (2), freeUnit.identity().address);
    EXPECT_EQ (storedAddress (1), mastersAddress);
}

// Which of two same-named units answers a discovery first varies, so the test above may see
// the free one even where a discovery keeps only one of them. Here the master's unit stays
// quiet on the discovery and two free units share one name: a slave with nothing stored is
// offered both and waits for the user's choice, where a discovery that kept one would have
// it take that one without asking.
TEST_F (HostedLinkFaultTest, TwoFreeUnitsWithOneNameAreBothOffered)
{
    auto& a = addUnit (unitA, "VELMOR 01", serialA);
    auto& b = addUnit (unitB, "VELMOR 02", serialB);
    auto& c = addUnit (unitC, "VELMOR 02", serialC);
    a.setAnswersDiscovery (false);
    start (a);
    start (b);
    start (c);
    storeAddress (1, unitA);

    auto first = create();
    ASSERT_NE (first, nullptr);
    ASSERT_TRUE (waitForTheMastersLists());

    auto second = createWithSession();
    ASSERT_NE (second, nullptr);
    letTheSlaveSettle();

    for (const auto* unit : { &b, &c })
    {
        SCOPED_TRACE (unit->identity().address);
        EXPECT_EQ (pathsTo (*unit, "/info"), Paths());
        EXPECT_EQ (pathsTo (*unit, "/knob?"), Paths());
    }
    EXPECT_EQ (pathsTo (a, "/knob?"), Paths());
    EXPECT_EQ (storedAddress (2), "");
}

// The slave's stored unit answers at its address but not the discovery, so the master cannot
// offer it: the slave checks it directly, as the master's own search does, and links it when
// its name and serial number match.
struct StoredUnitCase
{
    const char* name;
    bool masterHasAUnit;        // else nothing on the network answers the master
    const char* storedSerial;   // what the slave keeps of its unit
    bool linked;
};

const std::array<StoredUnitCase, 3> storedUnitCases { {
    { "QuietOnTheDiscovery", true, "VM00000002", true },
    { "MasterHasNoUnit", false, "VM00000002", true },
    { "StoredSerialIsAnotherUnits", true, "VM00000099", false },
} };

void PrintTo (const StoredUnitCase& c, std::ostream* stream)
{
    *stream << c.name;
}

class HostedStoredUnitTest : public HostedLinkFaultTest, public testing::WithParamInterface<StoredUnitCase>
{
};

TEST_P (HostedStoredUnitTest, TheSlaveChecksItsStoredUnitItself)
{
    const auto& c = GetParam();
    SimulatedUnit* a = nullptr;
    if (c.masterHasAUnit)
    {
        a = &addUnit (unitA, "VELMOR 01", serialA);
        start (*a);
        storeAddress (1, unitA);
    }
    auto& b = addUnit (unitB, "VELMOR 02", serialB);
    b.setAnswersDiscovery (false);
    start (b);
    storeAddress (2, unitB);
    storeSerial (2, c.storedSerial);

    // A host opening a session creates its instances in a row.
    auto first = create();
    auto second = createWithSession();
    ASSERT_NE (first, nullptr);
    ASSERT_NE (second, nullptr);

    if (c.linked)
    {
        EXPECT_TRUE (PluginHost::pumpUntil ([&] { return fullUploadsTo (b) > 0; }, 10000))
            << "requests at the stored unit: " << testing::PrintToString (pathsTo (b, "/"));
        PluginHost::pumpMessages (300);
        EXPECT_NE (pathsTo (b, "/info"), Paths());
        EXPECT_EQ (fullUploadsTo (b), 1);
    }
    else
    {
        letTheSlaveSettle();
        EXPECT_EQ (pathsTo (b, "/info"), Paths());
        EXPECT_EQ (pathsTo (b, "/knob?"), Paths());
    }

    EXPECT_EQ (storedAddress (2), unitB);
    if (a != nullptr)
    {
        EXPECT_EQ (pathsTo (*a, "/knob?"), Paths());
        EXPECT_EQ (storedAddress (1), unitA);
    }
}

INSTANTIATE_TEST_SUITE_P (Cases, HostedStoredUnitTest, testing::ValuesIn (storedUnitCases),
                          [] (const testing::TestParamInfo<StoredUnitCase>& caseInfo)
                          { return std::string (caseInfo.param.name); });
}   // namespace
