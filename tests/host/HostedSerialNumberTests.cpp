// The serial number an instance keeps of its unit, through the built binaries, when reading it
// goes wrong: a close that cuts the reading short, a reading the unit breaks off while the link
// goes on, and the failed reading that earlier builds stored as the number ("Error"). Stored,
// a failed reading made the instance refuse its own unit in every later session; instead the
// unit at the stored address is linked and its real serial number is written.

#include "HostedFormatTest.h"
#include "HostedUnits.h"
#include "TestEnvironment.h"
#include "sim/SimulatedUnit.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <tuple>

using Format = PluginHost::Format;
using HostedUnits::pathsTo;
using HostedUnits::storeAddress;
using HostedUnits::storedAddress;
using HostedUnits::storedSerial;
using HostedUnits::storeSerial;

namespace
{
// The search checks the unit's name with its first "/dinfo"; the link reads the serial number
// with the next one.
constexpr int serialReadingRequest = 2;
constexpr int unitsInput = 700;   // of 0..1023: only a linked instance shows it

// One unit, at the address the first instance keeps; no serial number stored yet.
class HostedSerialNumberTest : public HostedTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE (HostedTest::SetUp());
        unit.setControl (HostedUnits::inputAddress, { unitsInput, HostedUnits::unitRange, 0, 0, 0 });
        unit.setStatusInterval (30);
        ASSERT_TRUE (unit.start()) << unit.lastError();
        storeAddress (1, unitA);
    }

    const std::string& serial() const { return unit.identity().serial; }

    bool writesItsSerialNumber() const
    {
        return PluginHost::pumpUntil ([&] { return storedSerial (1) == serial(); }, 5000);
    }

    // The host's changes reach the unit. One made while the recall of the unit's positions
    // still echoes through the host is replaced by it, so changes are made until one arrives.
    bool drivesTheUnit (juce::AudioPluginInstance& instance) const
    {
        for (int attempt = 0; attempt < 10; ++attempt)
        {
            const float value = 0.3f + 0.01f * (float) attempt;
            automate (instance, 0, value);
            if (PluginHost::pumpUntil (
                    [&] {
                        return unit.control (HostedUnits::inputAddress).value == (int) (value * HostedUnits::unitRange);
                    },
                    1000))
                return true;
        }
        return false;
    }

    SimulatedUnit unit { SimulatedUnit::Identity::at (unitA) };
};

class HostedSerialReadCutByCloseTest : public HostedSerialNumberTest, public testing::WithParamInterface<Format>
{
protected:
    Format format() const override { return GetParam(); }
};

// A short-lived instance is closed while the unit holds the reading of its serial number: the
// cut reading stores nothing, and the next session links the unit at the stored address.
TEST_P (HostedSerialReadCutByCloseTest, TheNextSessionLinksTheStoredUnit)
{
    unit.setPathFault ("/dinfo", SimulatedUnit::Fault::silent, serialReadingRequest);
    const auto failedReadings = TestEnvironment::linesInThePluginsLog ("Error in GetSerialFromDevice");
    auto first = create();
    ASSERT_NE (first, nullptr);
    ASSERT_TRUE (PluginHost::pumpUntil ([&] { return pathsTo (unit, "/dinfo").size() >= serialReadingRequest; }, 10000))
        << "the unit was never asked for its serial number: " << testing::PrintToString (pathsTo (unit, "/"));
    first.reset();
    // The close cut the serial reading short, not a check of the unit.
    ASSERT_TRUE (PluginHost::pumpUntil (
        [&] { return TestEnvironment::linesInThePluginsLog ("Error in GetSerialFromDevice") > failedReadings; }, 3000));

    EXPECT_EQ (storedSerial (1), "");
    EXPECT_EQ (storedAddress (1), unitA);

    unit.clearPathFault();
    auto next = create();
    ASSERT_NE (next, nullptr);
    EXPECT_TRUE (linksWithin (*next, unit, 15000));
    EXPECT_TRUE (writesItsSerialNumber()) << "the file holds '" << storedSerial (1) << "'";
}

INSTANTIATE_FOR_BOTH_FORMATS (HostedSerialReadCutByCloseTest);

// The instance links the unit at its stored address and writes the unit's serial number
// within seconds, wherever the serial number it started with came from.
struct SerialStartCase
{
    const char* name;
    const char* stored;      // in the settings file; null: none stored
    bool readingFailsOnce;   // the unit breaks off the link's serial reading without a byte
};

void PrintTo (const SerialStartCase& c, std::ostream* stream)
{
    *stream << c.name;
}

class HostedSerialStartTest : public HostedSerialNumberTest,
                              public testing::WithParamInterface<std::tuple<Format, SerialStartCase>>
{
protected:
    Format format() const override { return std::get<0> (GetParam()); }
    const SerialStartCase& startCase() const { return std::get<1> (GetParam()); }
};

TEST_P (HostedSerialStartTest, TheStoredUnitLinksAndItsSerialNumberIsWritten)
{
    const auto& c = startCase();
    if (c.stored != nullptr)
        storeSerial (1, c.stored);
    if (c.readingFailsOnce)
        unit.setPathFault ("/dinfo", SimulatedUnit::Fault::closingEarly, serialReadingRequest, 1);

    auto instance = create();
    ASSERT_NE (instance, nullptr);
    EXPECT_TRUE (linksWithin (*instance, unit, 15000));
    EXPECT_TRUE (writesItsSerialNumber()) << "the file holds '" << storedSerial (1) << "'";
    EXPECT_TRUE (drivesTheUnit (*instance))
        << unit.control (HostedUnits::inputAddress).value << " " << testing::PrintToString (pathsTo (unit, "/"));
    if (c.readingFailsOnce)
    {
        EXPECT_GT (pathsTo (unit, "/dinfo").size(), (size_t) serialReadingRequest) << "asked only once";
    }
    EXPECT_EQ (storedAddress (1), unitA);
}

const SerialStartCase serialStartCases[] = {
    { "StoredByEarlierBuildsAsError", "Error", false },
    { "ReadingBrokenOffWhileLinking", nullptr, true },
};

INSTANTIATE_TEST_SUITE_P (Cases, HostedSerialStartTest,
                          testing::Combine (testing::Values (Format::vst3, Format::vst2),
                                            testing::ValuesIn (serialStartCases)),
                          [] (const testing::TestParamInfo<std::tuple<Format, SerialStartCase>>& caseInfo)
                          {
                              return PluginHost::formatName (std::get<0> (caseInfo.param)).toStdString() + "_"
                                     + std::get<1> (caseInfo.param).name;
                          });
}   // namespace
