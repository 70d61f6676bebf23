/*
 * Builds the update request's path from a unit's serial and the plug-in version, and reads the
 * server's reply into a Kind and a link. Read finds three comma-separated members by searching for
 * commas and colons in turn, and offers a link only after IsAcceptableLink passes it.
 */
#include "UpdateReply.h"

#include <algorithm>
#include <cstring>

namespace
{
constexpr size_t droppedSerialCharacters = 3;
constexpr const char* failedSerialRead = "Error";

bool isLetterOrDigit (char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

bool isHexDigit (char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

std::string percentEncoded (const std::string& text)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string encoded;
    for (const char c : text)
    {
        if (isLetterOrDigit (c) || c == '-' || c == '_')
        {
            encoded += c;
            continue;
        }
        // The cast comes first so that a byte above 0x7F indexes the table by its value: 0xC3
        // becomes "%C3".
        const auto byte = static_cast<unsigned char> (c);
        encoded += '%';
        encoded += hex[byte >> 4];
        encoded += hex[byte & 0x0f];
    }
    return encoded;
}

bool isLinkCharacter (char c)
{
    // strchr would match the zero that ends its own string, so a zero byte is refused first.
    return isLetterOrDigit (c) || (c != 0 && std::strchr ("-._~/?=&+:@,;", c) != nullptr);
}
}   // namespace

std::optional<std::string> UpdateReply::RequestPath (const std::string& serial, const std::string& version)
{
    if (serial == failedSerialRead || serial.size() <= droppedSerialCharacters)
        return std::nullopt;

    const auto part = serial.substr (droppedSerialCharacters, longestSerialPart);
    return "/Plugin/Windows/" + percentEncoded (part) + "/" + percentEncoded (version);
}

UpdateReply::Reading UpdateReply::Read (const std::string& body)
{
    Reading reading;
    // This is checked before anything else, so a "404" inside a link or version also reads as an
    // error page.
    if (body.find ("404") != std::string::npos)
    {
        reading.kind = Kind::errorPage;
        return reading;
    }

    const auto firstComma = body.find (',');
    if (firstComma == std::string::npos)
        return reading;
    const auto valueStart = body.find (':', firstComma);
    const auto secondComma = body.find (',', firstComma + 1);
    if (valueStart == std::string::npos || secondComma == std::string::npos)
        return reading;
    const auto linkColon = body.find (':', secondComma);
    if (linkColon == std::string::npos)
        return reading;

    // Two characters past the ':' (the opening quote), up to the last quote of the body.
    const auto linkStart = linkColon + 2;
    const auto lastQuote = body.rfind ('"');
    if (lastQuote == std::string::npos || lastQuote < linkStart)
        return reading;

    const auto valueEnd = std::min (body.find (',', valueStart), body.size());
    // Example: `{"v":1,"update":true,"link":"/dl/x"}` gives the value "true" between the second
    // colon and the second comma, and the link "/dl/x" from two past the third colon up to the
    // last quote.
    const bool available = body.substr (valueStart + 1, valueEnd - valueStart - 1).find ("true") != std::string::npos;
    const auto link = body.substr (linkStart, lastQuote - linkStart);

    // An update without a usable link cannot be offered; "no update" needs no link.
    if (available && ! IsAcceptableLink (link))
        return reading;

    reading.kind = available ? Kind::updateAvailable : Kind::latestVersion;
    reading.link = IsAcceptableLink (link) ? link : std::string();
    return reading;
}

bool UpdateReply::IsAcceptableLink (const std::string& link)
{
    // A second '/' would make a protocol-relative link to another host.
    if (link.size() < 1 || link[0] != '/' || (link.size() > 1 && link[1] == '/'))
        return false;

    for (size_t i = 0; i < link.size(); ++i)
    {
        if (link[i] == '%')
        {
            // Example: for "/a%2", at i = 2 the sum i + 2 = 4 is not below the size 4, so the
            // cut-off escape is refused.
            if (i + 2 >= link.size() || ! isHexDigit (link[i + 1]) || ! isHexDigit (link[i + 2]))
                return false;
            i += 2;
        }
        else if (! isLinkCharacter (link[i]))
        {
            return false;
        }
    }
    return true;
}
