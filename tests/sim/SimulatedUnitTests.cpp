// The simulated unit's texts and its HTTP side, checked with plain sockets and with readers
// that work the way the plug-in's do.
#include "SimTestClient.h"
#include "SimulatedUnit.h"
#include "UnitPages.h"
#include "UnitTextReaders.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace
{

// One running unit at 192.0.2.10 with a distinct value in every row.
class SimulatedUnitHttp : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Row a gets {100 + a, 1000 + a, 0, 7, 0}, e.g. row 3 is {103, 1003, 0, 7, 0}, so a
        // misplaced row shows up in any comparison.
        for (int a = 0; a < SimulatedUnit::addressCount; ++a)
            unit.setControl (a, { 100 + a, 1000 + a, 0, 7, 0 });
        ASSERT_TRUE (unit.start()) << unit.lastError();
    }

    SimulatedUnit unit { SimulatedUnit::Identity::at ("192.0.2.10") };
};
}   // namespace

TEST (SimulatedUnitTexts, StatusTextHasTheExactLayout)
{
    UnitPages::Controls controls {};
    controls[0] = { 512, 1023, 0, 0, 0 };
    controls[1] = { 300, 1023, 0, 0, 1 };
    // statusText writes only 22 rows, addresses 0 to 21, so these nines must not appear.
    controls[22] = { 9, 9, 9, 9, 9 };   // no row for the last address
    const auto text = UnitPages::statusText (controls, -1500.0f, -1200.0f, 5, 5000);

    const std::string defaultRow = "[0, 1023, 0, 0, 0]";
    std::string expected = "{\"knobs\":[[512, 1023, 0, 0, 0],[300, 1023, 0, 0, 1]";
    for (int row = 2; row < 22; ++row)
        expected += "," + defaultRow;
    // Floats with no fraction print as integers, and only the port key has a space after its
    // colon.
    expected += "],\"comp\":[-1500,-1200],\"clip\":5,\"port\": 5000}";
    EXPECT_EQ (text, expected);

    // Port 0 leaves the key out, and 0.5 and 0 print in their shortest form.
    const auto withoutPort = UnitPages::statusText (controls, 0.5f, 0.0f, 0, 0);
    EXPECT_EQ (withoutPort.find ("port"), std::string::npos);
    EXPECT_TRUE (SimTestClient::contains (withoutPort, "\"comp\":[0.5,0],\"clip\":0}"));
}

TEST (SimulatedUnitTexts, ReadersFindEveryFieldOfThePages)
{
    UnitPages::Controls controls {};
    for (int a = 0; a < SimulatedUnit::addressCount; ++a)
        controls[static_cast<size_t> (a)] = { 10 * a, 1023 - a, a, 100 + a, a % 2 };
    // Every column differs from row to row (value 10a, maximum 1023 - a, minimum a, fourth 100 +
    // a, moved a % 2), so the reader's column order is checked as well.
    const auto status = UnitTextReaders::readStatus (UnitPages::statusText (controls, -25000.0f, 12.5f, 170, 4100));
    ASSERT_TRUE (status.has_value());
    for (int a = 0; a < 22; ++a)
    {
        const auto& c = controls[static_cast<size_t> (a)];
        const std::array<int, 5> expected { c.value, c.maximum, c.minimum, c.fourth, c.moved };
        EXPECT_EQ (status->rows[static_cast<size_t> (a)], expected) << "row " << a;
    }
    EXPECT_DOUBLE_EQ (status->compFirst, -25000.0);
    EXPECT_DOUBLE_EQ (status->compSecond, 12.5);
    EXPECT_EQ (status->clip, 170);
    // 65535, the largest port, must read back whole.
    EXPECT_EQ (UnitTextReaders::readPort (UnitPages::statusText (controls, 0, 0, 0, 65535)), 65535);

    SimulatedUnit::Identity identity;
    identity.name = "VELMOR 07";
    identity.serial = "VM12345678";
    identity.mac = "02:00:5E:AB:CD:EF";
    const auto page = UnitPages::devicePage (identity);
    // At least 200 bytes, like the /dinfo reply checked over HTTP.
    EXPECT_GE (page.size(), 200u);
    EXPECT_EQ (UnitTextReaders::readName (page), "VELMOR 07");
    EXPECT_EQ (UnitTextReaders::readSerial (page), "VM12345678");
    EXPECT_EQ (UnitTextReaders::readMac (page), "02:00:5E:AB:CD:EF");

    // A unit of another product must not name the product anywhere else on its page.
    identity.name = "OTHER 01";
    EXPECT_EQ (UnitPages::devicePage (identity).find ("VELMOR"), std::string::npos);

    // -0.75 is exact in binary, so the float written to the page compares equal as a double.
    EXPECT_EQ (UnitTextReaders::readBalance (UnitPages::balancePage (-0.75f)), -0.75);
    EXPECT_EQ (UnitTextReaders::readDiscoveryName (UnitPages::discoveryAnswer ("VELMOR 01")), "VELMOR 01");
}

TEST (SimulatedUnitTexts, KnobQueriesAcceptAFractionOnlyInTheFirstValue)
{
    struct Case
    {
        const char* query;
        std::vector<std::pair<int, double>> pairs;
    };
    // Each case lists the pairs parseKnobQuery must return; a bad value ends parsing but keeps the
    // pairs before it, e.g. "10/-3/4/1e3" keeps (10, -3) and drops the pair whose value 1e3 is no
    // integer.
    const Case cases[] = {
        { "10/3", { { 10, 3.0 } } },
        { "2/511.5/15/63", { { 2, 511.5 }, { 15, 63.0 } } },
        { "2/511.5/15/63.5", { { 2, 511.5 } } },   // later values are integers
        { "7/", {} },
        { "", {} },
        { "x/3", {} },
        { "1/2/3", { { 1, 2.0 } } },   // a dangling address is no pair
        { "10/-3/4/1e3", { { 10, -3.0 } } },
        { "5/255/", { { 5, 255.0 } } },
    };
    for (const auto& c : cases)
    {
        std::vector<std::pair<int, double>> got;
        // Turned into (address, value) pairs so the whole list compares in one EXPECT_EQ.
        for (const auto& pair : UnitPages::parseKnobQuery (c.query))
            got.emplace_back (pair.address, pair.value);
        EXPECT_EQ (got, c.pairs) << c.query;
    }
}

TEST_F (SimulatedUnitHttp, InfoIsTheStatusPageAndTheUnitCloses)
{
    unit.setComp (-1500.0f, -1200.0f);
    unit.setClipBits (6);
    unit.setMovedByHand (3, true);
    const auto result = SimTestClient::get ("192.0.2.10", "/info");

    ASSERT_TRUE (result.connected);
    EXPECT_TRUE (result.closedByUnit);
    EXPECT_EQ (result.reply.rfind ("HTTP/1.1 200 OK\r\n", 0), 0u);
    EXPECT_TRUE (SimTestClient::contains (result.reply, "\r\nConnection: close\r\n"));
    const auto body = SimTestClient::body (result.reply);
    // Content-Length must equal the size of the body taken after the blank line.
    EXPECT_TRUE (SimTestClient::contains (result.reply, "Content-Length: " + std::to_string (body.size()) + "\r\n"));
    EXPECT_EQ (body, unit.statusText());

    const auto status = UnitTextReaders::readStatus (result.reply);
    ASSERT_TRUE (status.has_value());
    // Row 3 as SetUp made it, with moved set to 1 by setMovedByHand.
    EXPECT_EQ (status->rows[3], (std::array<int, 5> { 103, 1003, 0, 7, 1 }));
    // Row 21, the last one in the page, is still present and untouched.
    EXPECT_EQ (status->rows[21], (std::array<int, 5> { 121, 1021, 0, 7, 0 }));
    EXPECT_EQ (status->clip, 6);
    EXPECT_EQ (status->compSecond, -1200.0);
    // 4100 is the default statusPort of Identity.
    EXPECT_EQ (UnitTextReaders::readPort (result.reply), 4100);

    ASSERT_EQ (unit.receivedRequests().size(), 1u);
    EXPECT_EQ (unit.receivedRequests()[0].path, "/info");
}

TEST_F (SimulatedUnitHttp, DinfoHoldsNameSerialAndMac)
{
    const auto result = SimTestClient::get ("192.0.2.10", "/dinfo");
    EXPECT_TRUE (result.closedByUnit);
    EXPECT_GE (result.reply.size(), 200u);
    EXPECT_EQ (result.reply.find ("Error 404"), std::string::npos);
    EXPECT_EQ (UnitTextReaders::readName (result.reply), "VELMOR 01");
    EXPECT_EQ (UnitTextReaders::readSerial (result.reply), "VM00000001");
    EXPECT_EQ (UnitTextReaders::readMac (result.reply), "02:00:5E:00:02:0A");
}

TEST_F (SimulatedUnitHttp, KnobRequestsSetClampedControlsAndAreRecorded)
{
    const auto result = SimTestClient::get ("192.0.2.10", "/knob?10/3");
    EXPECT_TRUE (SimTestClient::contains (result.reply, "HTTP/1.1 200 OK"));
    EXPECT_EQ (unit.control (10).value, 3);
    // 1010 is the maximum SetUp gave address 10.
    EXPECT_EQ (unit.control (10).maximum, 1010);   // only the value changes

    auto requests = unit.receivedRequests();
    ASSERT_EQ (requests.size(), 1u);
    EXPECT_EQ (requests[0].path, "/knob?10/3");
    // The unit records the head byte for byte, so this is exactly the text the test client sends.
    EXPECT_EQ (requests[0].raw, "GET /knob?10/3 HTTP/1.1\r\nHost:192.0.2.10\r\nContent-Length:0\r\n"
                                "Connection: close\r\n\r\n");

    // Above the maximum, below the minimum, a cut fraction, a bad later value, an address
    // the unit does not have.
    unit.setControl (3, { 50, 200, 20, 0, 0 });
    // Traced: 2000.7 is cut to 2000 and clamped to address 2's maximum 1002; -5 is raised to
    // address 3's new minimum 20; address 99 is ignored along with its 4; address 1 takes 500.
    SimTestClient::get ("192.0.2.10", "/knob?2/2000.7/3/-5/99/4/1/500");
    EXPECT_EQ (unit.control (2).value, 1002);
    EXPECT_EQ (unit.control (3).value, 20);
    EXPECT_EQ (unit.control (1).value, 500);
    // 511.9 is cut to 511; 7.5 is a later value with a fraction, so parsing stops and address 1
    // keeps 500.
    SimTestClient::get ("192.0.2.10", "/knob?0/511.9/1/7.5");
    EXPECT_EQ (unit.control (0).value, 511);
    EXPECT_EQ (unit.control (1).value, 500);
    // Every request is recorded, however much of its query was used.
    EXPECT_EQ (unit.receivedRequests().size(), 3u);

    unit.clearReceived();
    EXPECT_TRUE (unit.receivedRequests().empty());
}

TEST_F (SimulatedUnitHttp, BalanceAndUnknownPaths)
{
    unit.setBalance (0.25f);
    const auto balance = SimTestClient::get ("192.0.2.10", "/balance");
    EXPECT_TRUE (SimTestClient::contains (balance.reply, "\"balance\": \"0.25\""));
    EXPECT_EQ (UnitTextReaders::readBalance (balance.reply), 0.25);

    // A balance query is answered with 200 OK although it changes nothing.
    EXPECT_TRUE (SimTestClient::contains (SimTestClient::get ("192.0.2.10", "/balance?0.5").reply, "HTTP/1.1 200 OK"));

    // Near misses of real pages, /knob without its "?" among them, all get the 404 page.
    for (const auto* path : { "/", "/infox", "/knob", "/index.html" })
    {
        const auto result = SimTestClient::get ("192.0.2.10", path);
        EXPECT_EQ (result.reply.rfind ("HTTP/1.1 404", 0), 0u) << path;
        EXPECT_GT (result.reply.find ("Error 404"), 0u) << path;
        EXPECT_NE (result.reply.find ("Error 404"), std::string::npos) << path;
        EXPECT_TRUE (result.closedByUnit) << path;
    }
}

TEST (SimulatedUnitLifecycle, StartFailsOnAForeignAddressAndRestartsAfterStop)
{
    SimulatedUnit foreign (SimulatedUnit::Identity::at ("192.0.2.200"));
    EXPECT_FALSE (foreign.start());
    EXPECT_FALSE (foreign.lastError().empty());

    SimulatedUnit unit (SimulatedUnit::Identity::at ("192.0.2.12"));
    ASSERT_TRUE (unit.start()) << unit.lastError();
    EXPECT_TRUE (SimTestClient::get ("192.0.2.12", "/info").closedByUnit);
    unit.stop();
    // After stop nothing listens on port 80, so connecting fails within 300 ms.
    EXPECT_FALSE (SimTestClient::get ("192.0.2.12", "/info", 300ms).connected);
    // The old connection may still be in TIME_WAIT; the unit binds all the same.
    ASSERT_TRUE (unit.start()) << unit.lastError();
    // The restarted unit serves again on the same address.
    EXPECT_TRUE (SimTestClient::get ("192.0.2.12", "/dinfo").closedByUnit);
}
