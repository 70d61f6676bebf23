#pragma once

#include <optional>
#include <string>

// Readers of the unit's HTTP replies. The unit answers with fixed-format text, read by
// plain search and fixed offsets; every offset is checked against the length, so a cut-off
// or malformed reply yields "nothing found", never an exception.
namespace UnitProtocol
{
    // Where text first occurs, counting an occurrence at the very first character as none
    // (the unit's replies start with the status line, never with a field).
    std::optional<size_t> FindField (const std::string& reply, const std::string& text);

    // The reply holds "Error 404" (after its first character).
    bool HasError404 (const std::string& reply);

    // The status port of an "/info" reply: the leading digits of the five characters that
    // start seven after "port". nullopt when there is no "port"; 0 when no port can be read
    // or it lies outside 1 to 65535.
    std::optional<int> ReadStatusPort (const std::string& infoReply);

    // The serial number of a "/dinfo" reply: up to ten characters starting seven after the
    // "{" of "{SNR: " (past the value's opening quote). nullopt when there is no "{SNR: ".
    std::optional<std::string> ReadSerial (const std::string& dinfoReply);
}
