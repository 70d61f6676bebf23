/*
 * Asks a unit over its TCPIP link for two pages and reads one value from each: the status port
 * from "/info" and the serial number from "/dinfo". On a failed, 404 or short reply each function
 * probes the connection and logs every fault that applies with code 101, adding the probe's result
 * as a number. The port reader then still searches the reply, while the serial reader gives up at
 * once.
 */
#include "UnitQueries.h"

#include "TCPIP.h"
#include "UnitProtocol.h"

namespace
{
constexpr size_t shortestInfoReply = 5;
}   // namespace

int UnitQueries::ReadDevicePort (TCPIP& tcpip, const Logger& log)
{
    std::string reply;
    const bool failed = tcpip.GetSite ("/info", false, reply) != TCPIP::SiteResult::received;
    const bool notFound = UnitProtocol::HasError404 (reply);

    if (failed || notFound || reply.size() < shortestInfoReply)
    {
        const auto probe = std::to_string ((int) tcpip.ProbeConnect());
        if (failed)
            log (101, "Error in GetDevicePort, result < 0 " + probe);
        if (notFound)
            log (101, "Error in GetDevicePort, find 404 " + probe);
        if (reply.size() < UnitProtocol::shortestDinfoReply)
            log (101, "Error in CheckDeviceSequenz, length is " + std::to_string (reply.size()) + " returned = " + reply
                          + " " + probe);
    }

    // Both nullopt (no "port" at all) and 0 (unreadable or out of range) end as 0; only the first
    // case is logged.
    const auto port = UnitProtocol::ReadStatusPort (reply);
    if (! port)
    {
        log (99999, "ACHTUNG PORT NICHT GEFUNDEN");
        return 0;
    }
    return *port;
}

std::string UnitQueries::ReadDeviceSerial (TCPIP& tcpip, const Logger& log)
{
    std::string reply;
    const bool failed = tcpip.GetSite ("/dinfo", true, reply) != TCPIP::SiteResult::received;
    const bool notFound = UnitProtocol::HasError404 (reply);

    if (failed || notFound || reply.size() < UnitProtocol::shortestDinfoReply)
    {
        const auto probe = std::to_string ((int) tcpip.ProbeConnect());
        if (failed)
            log (101, "Error in GetSerialFromDevice, result < 0 " + probe);
        if (notFound)
            log (101, "Error in GetSerialFromDevice, find 404 " + probe);
        if (reply.size() < UnitProtocol::shortestDinfoReply)
            log (101, "Error in GetSerialFromDevice, length is " + std::to_string (reply.size())
                          + " returned = " + reply + " " + probe);
        // No part of a faulty reply is searched for the serial.
        return serialReadError;
    }

    // A long reply without the serial field, or with the field cut off, is no reading at all.
    const auto serial = UnitProtocol::ReadSerial (reply);
    return serial && ! serial->empty() ? *serial : serialReadError;
}
