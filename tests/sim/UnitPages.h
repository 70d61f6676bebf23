#pragma once

#include "SimulatedUnit.h"

#include <optional>
#include <string>
#include <vector>

// The texts a simulated unit sends, built by pure functions so that the layouts the plug-in
// reads by fixed offsets live in one place and can be checked without sockets.
namespace UnitPages
{
using Controls = std::array<SimulatedUnit::Control, SimulatedUnit::addressCount>;

// {"knobs":[[v, max, min, fourth, moved],...22 rows...],"comp":[a,b],"clip":n,"port": p}
// The plug-in reads 22 rows (addresses 0 to 21); address 22 has no row. port 0 leaves
// the "port" key out.
std::string statusText (const Controls& controls, float compFirst, float compSecond, int clipBits, int statusPort);

// A page of at least 200 characters with dname, {SNR: and mac in the spacing the
// plug-in's readers count on. It names the product only through the unit's name, so a
// unit of another product (a name without the short name) really looks foreign.
std::string devicePage (const SimulatedUnit::Identity& identity);

std::string balancePage (float balance);
std::string knobAnswerPage();
std::string notFoundPage (const std::string& path);

// Discovery answer: the name is the first quoted text after the first colon.
std::string discoveryAnswer (const std::string& name);

// Bytes that follow none of the layouts: no braces, quotes, colons or keys.
std::string garbage (size_t length);
constexpr size_t garbageLength = 300;   // what a unit answering garbage sends

// Pads with spaces after the text, so that a reader that silently truncates would still
// find a valid text and the fault shows.
std::string padTo (std::string text, size_t length);

// A complete HTTP/1.1 response that asks the client to close.
std::string httpResponse (int code, const std::string& reason, const std::string& contentType, const std::string& body);

// Numbers as the unit writes them: whole values without a point.
std::string formatNumber (double value);

struct KnobPair
{
    int address = 0;
    double value = 0.0;
};

// "a/v/a/v..." after "/knob?". The first value may carry a fraction, the others must be
// integers. Parsing stops at the first malformed element; the pairs before it count.
std::vector<KnobPair> parseKnobQuery (const std::string& query);

// The target of a request line "GET <path> HTTP/1.1"; nullopt when there is none.
std::optional<std::string> requestPath (const std::string& rawRequest);
}   // namespace UnitPages
