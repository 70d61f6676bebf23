#include "UnitProtocol.h"

#include <cctype>

namespace
{
constexpr size_t portValueOffset = 7;
constexpr size_t portValueLength = 5;
constexpr size_t serialValueOffset = 7;
constexpr size_t serialValueLength = 10;
constexpr int highestPort = 65535;

int leadingDigits (const std::string& text)
{
    int value = 0;
    for (const char c : text)
    {
        if (! std::isdigit ((unsigned char) c))
            break;
        value = value * 10 + (c - '0');
    }
    return value;
}
} // namespace

std::optional<size_t> UnitProtocol::FindField (const std::string& reply, const std::string& text)
{
    const auto position = reply.find (text);
    if (position == std::string::npos || position == 0)
        return std::nullopt;
    return position;
}

bool UnitProtocol::HasError404 (const std::string& reply)
{
    return FindField (reply, "Error 404").has_value();
}

std::optional<int> UnitProtocol::ReadStatusPort (const std::string& infoReply)
{
    const auto field = FindField (infoReply, "port");
    if (! field)
        return std::nullopt;

    const auto start = *field + portValueOffset;
    if (start >= infoReply.size())
        return 0;

    const int port = leadingDigits (infoReply.substr (start, portValueLength));
    return port >= 1 && port <= highestPort ? port : 0;
}

std::optional<std::string> UnitProtocol::ReadSerial (const std::string& dinfoReply)
{
    const auto field = dinfoReply.find ("{SNR: ");
    if (field == std::string::npos)
        return std::nullopt;

    const auto start = field + serialValueOffset;
    if (start >= dinfoReply.size())
        return std::string();
    return dinfoReply.substr (start, serialValueLength);
}
