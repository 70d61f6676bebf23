// The unit protocol's builders and readers: good and bad texts side by side.
#include "link/UnitProtocol.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

using namespace UnitProtocol;

namespace
{
// A status text in the unit's exact layout: row r holds r, 1000 + r, -r, 7, r % 2.
std::string statusRowsText()
{
    std::string text = "{\"knobs\":[";
    for (int r = 0; r < statusRows; ++r)
    {
        text += r > 0 ? ",[" : "[";
        text += std::to_string (r) + ", " + std::to_string (1000 + r) + ", " + std::to_string (-r) + ", 7, "
                + std::to_string (r % 2) + "]";
    }
    return text + "]";
}

std::string statusText (const std::string& tail = ",\"comp\":[-1500,-1200.5],\"clip\":170,\"port\": 4100}")
{
    return statusRowsText() + tail;
}

std::array<int, statusRowValues> expectedRow (int r)
{
    return { r, 1000 + r, -r, 7, r % 2 };
}

std::string replace (std::string text, const std::string& from, const std::string& to)
{
    const auto at = text.find (from);
    return at == std::string::npos ? text : text.replace (at, from.size(), to);
}
}   // namespace

TEST (UnitProtocolRequests, GetRequestHasTheExactBytes)
{
    const auto request = BuildGetRequest ("/info", "10.0.0.7");
    EXPECT_EQ (request, "GET /info HTTP/1.1\r\nHost:10.0.0.7\r\nContent-Length:0\r\nConnection: close\r\n\r\n");
    EXPECT_EQ (request.size(), 74u);
}

TEST (UnitProtocolRequests, KnobRequestWritesTheFirstValueAsFloatAndTheRestTruncated)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct
    {
        std::vector<std::pair<int, float>> pairs;
        std::string path;
    } cases[] = {
        { { { KNOB_ADDR_MODE, 3.0f } }, "/knob?10/3" },     // stereo program 3
        { { { KNOB_ADDR_MODE, 15.0f } }, "/knob?10/15" },   // the same in dual mono
        { { { KNOB_ADDR_INPUT, 511.5f } }, "/knob?2/511.5" },
        { { { KNOB_ADDR_INPUT, 0.1234567f } }, "/knob?2/0.123457" },
        { { { KNOB_ADDR_DBRIGHT, 7.0f }, { KNOB_ADDR_ATTACK, 99.9f }, { KNOB_ADDR_RELEASE, -3.7f } },
          "/knob?7/7/0/99/1/-3" },
        { { { KNOB_ADDR_ATTACK, 1.5f }, { KNOB_ADDR_SWITCH22, 1.0f } }, "/knob?0/1.5/22/1" },
        { { { KNOB_ADDR_ATTACK, 0.0f },
            { KNOB_ADDR_INPUT, 1e20f },
            { KNOB_ADDR_OUTPUT, -1e20f },
            { KNOB_ADDR_THRESH, nan } },
          "/knob?0/0/2/2147483647/3/-2147483648/8/0" },
        { {}, "/knob?" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (BuildKnobRequest (c.pairs), c.path);
}

TEST (UnitProtocolStatus, ReadsEveryRowCompAndClipOfTheExactLayout)
{
    const auto status = ReadStatusText (statusText());
    ASSERT_TRUE (status.complete);
    EXPECT_EQ (status.valuesRead, statusRows * statusRowValues);
    for (int r = 0; r < statusRows; ++r)
        EXPECT_EQ (status.rows[(size_t) r], expectedRow (r)) << "row " << r;
    EXPECT_EQ (status.compFirst, -1500.0f);
    EXPECT_EQ (status.compSecond, -1200.5f);
    EXPECT_EQ (status.clip, 170);

    // HTTP headers in front and a 23rd row are skipped by the searches.
    const auto withHeaders = ReadStatusText ("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n\r\n"
                                             + replace (statusText(), "]],", "],[9, 9, 9, 9, 9]],"));
    ASSERT_TRUE (withHeaders.complete);
    EXPECT_EQ (withHeaders.rows[21], expectedRow (21));
    EXPECT_EQ (withHeaders.clip, 170);
}

TEST (UnitProtocolStatus, KeepsWhatWasReadBeforeAFault)
{
    const auto rows = statusRowsText();
    const struct
    {
        const char* what;
        std::string text;
        int valuesRead;
        bool compFirstRead, compSecondRead, clipRead;
    } cases[] = {
        { "empty", "", 0, false, false, false },
        { "no brace", replace (statusText(), "{", "("), 0, false, false, false },
        { "one quote only", "{\"knobs:[[1, 2, 3, 4, 5]]", 0, false, false, false },
        { "cut inside a number", rows.substr (0, rows.find ("[3,") + 6), 16, false, false, false },
        { "cut after the rows", rows, 110, false, false, false },
        { "no comp", rows + ",\"clip\":1}", 110, false, false, false },
        { "comp with one number", rows + ",\"comp\":[-1],\"clip\":1}", 110, true, false, false },
        { "comp not a number", rows + ",\"comp\":[x,-1],\"clip\":1}", 110, false, false, false },
        { "second comp not a number", rows + ",\"comp\":[-1,x],\"clip\":1}", 110, true, false, false },
        { "no clip", rows + ",\"comp\":[-1,-2]}", 110, true, true, false },
        { "clip cut at its colon", rows + ",\"comp\":[-1,-2],\"clip\"", 110, true, true, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto status = ReadStatusText (c.text);
        EXPECT_FALSE (status.complete);
        EXPECT_EQ (status.valuesRead, c.valuesRead);
        EXPECT_EQ (status.compFirst.has_value(), c.compFirstRead);
        EXPECT_EQ (status.compSecond.has_value(), c.compSecondRead);
        EXPECT_EQ (status.clip.has_value(), c.clipRead);
        for (int v = 0; v < statusRows * statusRowValues; ++v)
        {
            const auto row = v / statusRowValues, column = v % statusRowValues;
            const auto expected = v < c.valuesRead ? expectedRow (row)[(size_t) column] : 0;
            EXPECT_EQ (status.rows[(size_t) row][(size_t) column], expected) << "value " << v;
        }
    }
}

TEST (UnitProtocolStatus, TheLayoutIsExact)
{
    // Two spaces after a comma: the shifted number reads as 0, the rest of the row is fine.
    const auto twoSpaces = ReadStatusText (replace (statusText(), "[2, 1002,", "[2,  1002,"));
    EXPECT_TRUE (twoSpaces.complete);
    EXPECT_EQ (twoSpaces.rows[2], (std::array<int, 5> { 2, 0, -2, 7, 0 }));

    // Rows separated by a comma and a space: every following row starts one bracket early.
    auto spaced = statusText();
    for (auto at = spaced.find ("],["); at != std::string::npos; at = spaced.find ("],[", at + 4))
        spaced.replace (at, 3, "], [");
    const auto shifted = ReadStatusText (spaced);
    EXPECT_EQ (shifted.rows[0], expectedRow (0));
    EXPECT_EQ (shifted.rows[1][0], 0);
    EXPECT_EQ (shifted.rows[1][1], 1001);

    // A value that is no number reads as 0; a clip that is no number too.
    const auto letters =
        ReadStatusText (replace (replace (statusText(), "[4, 1004", "[x, 1004"), "\"clip\":170", "\"clip\":no"));
    EXPECT_TRUE (letters.complete);
    EXPECT_EQ (letters.rows[4][0], 0);
    EXPECT_EQ (letters.clip, 0);

    // Mode values at the dual-mono edges are read as they are; the processor splits them.
    auto modes = replace (statusText(), "[10, 1010, -10,", "[23, 23, 0,");
    EXPECT_EQ (ReadStatusText (modes).rows[KNOB_ADDR_MODE][0], 23);
}

TEST (UnitProtocolDeviceInfo, ReadsNameSerialAndMac)
{
    const std::string page = "HTTP/1.1 200 OK\r\n\r\n<script>var unit = {SNR: \"VM12345678\", dname: \"VELMOR 07\", "
                             "mac: \"02:00:5E:AB:CD:EF\", ip: \"192.0.2.10\"};</script>";
    EXPECT_EQ (ReadSerial (page), "VM12345678");
    EXPECT_EQ (ReadDeviceName (page), "VELMOR 07");
    EXPECT_EQ (ReadMac (page), "02:00:5E:AB:CD:EF");

    const struct
    {
        std::string text;
        std::optional<std::string> name, mac;
    } cases[] = {
        { "", std::nullopt, std::nullopt },
        { "dname: VELMOR, mac: 02", std::nullopt, std::nullopt },   // no quotes
        { "x dname: \"", "", std::nullopt },                        // cut at the value
        { "x dname: \"VELMOR", "VELMOR", std::nullopt },            // no closing quote
        { "x dname: \"" + std::string (40, 'N') + "\"", std::string (30, 'N'), std::nullopt },
        { "x mac: \"02:00:5E", std::nullopt, "02:00:5E" },   // cut MAC
        { "x mac: \"02:00:5E:AB:CD:EF:99\"", std::nullopt, "02:00:5E:AB:CD:EF" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        EXPECT_EQ (ReadDeviceName (c.text), c.name);
        EXPECT_EQ (ReadMac (c.text), c.mac);
    }
}

// The status face's six windows of the hardware address: fixed offsets after "mac:".
TEST (UnitProtocolDeviceInfo, ReadsTheMacGroupsOfTheStatusFace)
{
    using Groups = std::array<std::string, macGroupCount>;
    const Groups address { "02", "00", "5E", "AB", "CD", "EF" };
    const struct
    {
        std::string text;
        std::optional<Groups> groups;
    } cases[] = {
        { "<script>var unit = {SNR: \"VM12345678\", mac: \"02:00:5E:AB:CD:EF\", ip: \"192.0.2.10\"};</script>",
          address },
        { "mac: \"02:00:5E:AB:CD:EF", address },        // exactly 17, at the first character
        { "mac:x-02-00-5E-AB-CD-EF", address },         // quote and separators unchecked
        { "mac: \"02:00:5E:AB:CD:EF:99\"", address },   // the rest is not read
        { "mac: \"02:00:5E:AB:CD:E", std::nullopt },    // one short
        { "x mac: \"02:00", std::nullopt },
        { "MAC: \"02:00:5E:AB:CD:EF\"", std::nullopt },
        { "dname: \"VELMOR 07\"", std::nullopt },
        { "", std::nullopt },
    };
    for (const auto& c : cases)
        EXPECT_EQ (ReadMacGroups (c.text), c.groups) << c.text;
}

TEST (UnitProtocolBalance, ReadsTheFiveCharactersAfterTheKey)
{
    const struct
    {
        std::string text;
        std::optional<float> balance;
    } cases[] = {
        { "HTTP/1.1 200 OK\r\n\r\n{\"balance\": \"-0.25\"}", -0.25f },
        { "{\"balance\": \"0.123456\"}", 0.123f },   // at most five characters
        { "{\"balance\": \"3\"}", 3.0f },
        { "{\"balance\": \"x\"}", std::nullopt },   // not a number: the stored balance stays
        { "{\"balance\": \"", std::nullopt },       // cut after the key
        { "{\"balance\":\"1\"}", std::nullopt },    // no space after the colon
        { "e\": \"1\"", std::nullopt },             // at the first character counts as none
        { "", std::nullopt },
    };
    for (const auto& c : cases)
        EXPECT_EQ (ReadBalance (c.text), c.balance) << c.text;
}

TEST (UnitProtocolDiscovery, AnswerCountsOnlyWithNameQuotesAndTag)
{
    const struct
    {
        std::string answer;
        std::optional<std::string> name;
    } cases[] = {
        { "{\"name\":\"VELMOR 01\"}", "VELMOR 01" },
        { "{\"name\": \"VELMOR\"}", "VELMOR" },
        { "{\"name\":\"Unit\",\"type\":\"VELMOR\"}", "Unit" },     // the tag after the name counts
        { "{\"type\":\"VELMOR\",\"name\":\"Unit\"}", "VELMOR" },   // the first quote after the first colon
        { ":\"\" VELMOR", "" },                                    // an empty name counts
        { "VELMOR:\"Unit\"", std::nullopt },                       // the tag only before the name
        { "{\"name\":\"OTHERBOX 01\"}", std::nullopt },            // another product of the maker
        { "{\"name\" \"VELMOR 01\"}", std::nullopt },              // no colon
        { "{name:VELMOR 01}", std::nullopt },                      // no quotes
        { "{\"name\":\"VELMOR 01", std::nullopt },                 // no closing quote
        { "", std::nullopt },
    };
    for (const auto& c : cases)
        EXPECT_EQ (ReadDiscoveryAnswer (c.answer, "VELMOR"), c.name) << c.answer;
}
