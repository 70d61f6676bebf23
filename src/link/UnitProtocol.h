#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// Everything the plug-in and the unit say to each other: the unit's control addresses, the
// ports and the discovery text, the builders of the requests and the readers of the replies
// and datagrams. The unit answers with fixed-format text, read by plain search and fixed
// offsets; every offset is checked against the length, so a cut-off or malformed reply
// yields "nothing found" (or what was read before the fault), never an exception.
// Pure functions: any thread may call them.
namespace UnitProtocol
{
// The unit's numbering of its controls; "/knob?" requests and status rows use it.
enum KnobAddress : int
{
    KNOB_ADDR_ATTACK = 0,
    KNOB_ADDR_RELEASE = 1,
    KNOB_ADDR_INPUT = 2,
    KNOB_ADDR_OUTPUT = 3,
    KNOB_ADDR_DUMMY1 = 4,
    KNOB_ADDR_AUTOGAIN = 5,
    KNOB_ADDR_DBACKID = 6,
    KNOB_ADDR_DBRIGHT = 7,
    KNOB_ADDR_THRESH = 8,
    KNOB_ADDR_RATIO = 9,
    KNOB_ADDR_MODE = 10,
    KNOB_ADDR_SLC = 11,
    KNOB_ADDR_SMIX = 12,
    KNOB_ADDR_KNEE = 13,
    KNOB_ADDR_BYPASS = 14,
    KNOB_ADDR_ATTACK2 = 15,
    KNOB_ADDR_RELEASE2 = 16,
    KNOB_ADDR_INPUT2 = 17,
    KNOB_ADDR_OUTPUT2 = 18,
    KNOB_ADDR_THRESH2 = 19,
    KNOB_ADDR_SLC2 = 20,
    KNOB_ADDR_SMIX2 = 21,
    KNOB_ADDR_SWITCH22 = 22
};

constexpr int httpPort = 80;
constexpr int discoverySourcePort = 4028;                    // the plug-in's side; answers come back here
constexpr int discoveryTargetPort = 4029;                    // the units listen here
constexpr const char* discoveryText = "Ciao Mac ist hier";   // sent without a terminating zero
constexpr int discoveryTextLength = 17;
constexpr int longestDiscoveryAnswer = 512;       // bytes; a longer answer is a failed receive
constexpr int longestStatusDatagram = 2047;       // bytes; a longer datagram is a failed receive
constexpr std::size_t shortestDinfoReply = 200;   // bytes; a shorter "/dinfo" reply was cut off

constexpr int statusRows = 22;       // addresses 0 to 21; switch 22 has no row
constexpr int statusRowValues = 5;   // value, maximum, minimum, unused, moved mark

//==============================================================================
// Requests.

// "GET <path> HTTP/1.1\r\nHost:<host>\r\nContent-Length:0\r\nConnection: close\r\n\r\n"
std::string BuildGetRequest (const std::string& path, const std::string& host);

// "/knob?a/v/a/v...": the first value as FloatToString writes it, every further value the
// integer toward zero (clamped to the int range, 0 for NaN). No pairs: "/knob?".
std::string BuildKnobRequest (const std::vector<std::pair<int, float>>& addressValuePairs);

//==============================================================================
// Status page ("/info") and status datagram.

struct DeviceStatus
{
    std::array<std::array<int, statusRowValues>, statusRows> rows {};
    int valuesRead = 0;                // in row order, 0 to 110; the rest stay 0
    std::optional<float> compFirst;    // the right channel's meter
    std::optional<float> compSecond;   // the left channel's meter
    std::optional<int> clip;
    bool complete = false;   // every row, both "comp" numbers and "clip"
};

// Reads the 22 rows, "comp" and "clip" in this order and stops at the first fault; what
// was read before it is kept. A row value that is no number reads as 0, a "comp" value
// that is no number is a fault.
DeviceStatus ReadStatusText (const std::string& text);

// Where text first occurs, counting an occurrence at the very first character as none
// (the unit's replies start with the status line, never with a field).
std::optional<size_t> FindField (const std::string& reply, const std::string& text);

// The reply holds "Error 404" (after its first character).
bool HasError404 (const std::string& reply);

// The status port of an "/info" reply: the leading digits of the five characters that
// start seven after "port". nullopt when there is no "port"; 0 when no port can be read
// or it lies outside 1 to 65535.
std::optional<int> ReadStatusPort (const std::string& infoReply);

//==============================================================================
// Device page ("/dinfo").

// The serial number: up to ten characters starting seven after the "{" of "{SNR: "
// (past the value's opening quote). nullopt when there is no "{SNR: ".
std::optional<std::string> ReadSerial (const std::string& dinfoReply);

// The name after `dname: "`, up to the next quote within the next 30 characters (all 30
// when there is none). nullopt when there is no `dname: "`.
std::optional<std::string> ReadDeviceName (const std::string& dinfoReply);

// The 17 characters after `mac: "` (fewer when the reply ends sooner). nullopt when there
// is no `mac: "`.
std::optional<std::string> ReadMac (const std::string& dinfoReply);

// The hardware address as the status face shows it: six groups of two characters from the
// 17 characters that start six after the first "mac:" (past `mac: "`), every third one a
// separator; neither the quote nor the separators are checked. nullopt when there is no
// "mac:" or the reply ends before the 17.
constexpr std::size_t macGroupCount = 6;
std::optional<std::array<std::string, macGroupCount>> ReadMacGroups (const std::string& dinfoReply);

//==============================================================================
// Balance ("/balance"): the number in the five characters that start five after the "e"
// of the first `e": ` past the first character. nullopt when there is none.
std::optional<float> ReadBalance (const std::string& balanceReply);

//==============================================================================
// Discovery answer: the name between the first '"' after the first ':' and the next '"'.
// nullopt when a colon or either quote is missing, or when the text from the name on does
// not contain the tag (another product of the same maker).
std::optional<std::string> ReadDiscoveryAnswer (const std::string& answer, const std::string& tag);
}   // namespace UnitProtocol
