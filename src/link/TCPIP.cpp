/*
 * Runs each HTTP request to the linked unit on a fresh TCP connection. GetSite checks the path,
 * starts the socket library, parses the address once, connects to UnitProtocol's HTTP port, sends
 * the request UnitProtocol builds through SendAll, then reads the reply with ReceiveOnce or
 * GetLine. Each failing step logs its own code through logFailure and returns its own SiteResult
 * with reply left empty, while ProbeConnect only opens a connection and drops it. The address is
 * the one state callers share, kept under ipLock by SetIP, UseAddress and GetIP, and every
 * blocking socket call is handed stopRequested so it ends once GlobalData asks the process to
 * exit.
 */
#include "TCPIP.h"

#include "UnitProtocol.h"
#include "core/GlobalData.h"
#include "core/Log.h"
#include "core/SafeAndLoad.h"
#include "core/StringConversion.h"

#include <algorithm>
#include <cstdio>

namespace
{
// The source name every failure of this client carries in the log.
constexpr const char* tcpipLogSource = "TCP & IP";
// Bytes asked for per receive in GetLine; the last receive asks for less so the reply stays within
// readUntilCloseLimit.
constexpr int readChunk = 16384;

// Printed, not logged: nothing else of the probe reaches the log.
void printSwitchFailure (const PlatformNetwork::Socket& socket)
{
    // The socket's own error code, cast to long to match the %ld conversion; the flush makes the
    // line appear at once even when stdout is buffered.
    std::printf ("ioctlsocket failed with error: %ld\n", (long) socket.lastError());
    std::fflush (stdout);
}
}   // namespace

TCPIP::TCPIP (std::shared_ptr<SafeAndLoad> safeAndLoadToUse, std::shared_ptr<GlobalData> globalDataToUse,
              std::shared_ptr<const ProductConstants> constants)
    : safeAndLoad (std::move (safeAndLoadToUse)),
      globalData (std::move (globalDataToUse)),
      globalSettings (std::move (constants))
{
}

void TCPIP::SetIP (const std::string& address)
{
    // pleaseExit is checked before each step so a closing host stops the chain at once; a step
    // already done stays done, so the file may hold an address the client never took.
    if (stopRequested())
        return;
    safeAndLoad->SafeFiles (1, "IP", address);

    if (stopRequested())
        return;
    globalData->SetInstanceDeviceIp (1, address);

    if (stopRequested())
        return;
    const std::lock_guard<std::mutex> lock (ipLock);
    ip = address;
}

void TCPIP::UseAddress (const std::string& address)
{
    const std::lock_guard<std::mutex> lock (ipLock);
    ip = address;
}

std::string TCPIP::GetIP() const
{
    const std::lock_guard<std::mutex> lock (ipLock);
    return ip;
}

TCPIP::SiteResult TCPIP::GetSite (const std::string& path, bool singleRead, std::string& reply)
{
    return GetSite (path, singleRead, reply, receiveTimeoutMs);
}

TCPIP::SiteResult TCPIP::GetSite (const std::string& path, bool singleRead, std::string& reply, int replyTimeoutMs)
{
    // Cleared first so every failing return below leaves reply empty.
    reply.clear();
    if (path.empty())
    {
        logFailure (202, "Es wurde keine aufzurufende Seite angegeben", __LINE__);
        return SiteResult::emptyPath;
    }

    // Started on each request, before any socket is made.
    if (! PlatformNetwork::startup())
    {
        logFailure (203, "Fehler beim Zugriff auf die WinSockLibary", __LINE__);
        return SiteResult::noSocketLibrary;
    }

    // One copy, so the connection and the "Host:" line name the same unit while SetIP runs.
    const auto address = TrimWhiteSpace (GetIP());
    // An address that is not dotted IPv4 fails as noConnection under code 205, the same code a
    // refused connect logs.
    const auto unit = PlatformNetwork::parseIPv4 (address);
    if (! unit)
    {
        logFailure (205, "Fehler beim Verbinden auf den Socket", __LINE__);
        return SiteResult::noConnection;
    }

    PlatformNetwork::Socket socket (PlatformNetwork::Socket::Kind::tcp);
    if (! socket.isOpen())
    {
        logFailure (204, "Fehler beim Socket zugriff", __LINE__);
        return SiteResult::noSocket;
    }

    // Bounded by connectTimeoutMs, and ended early once stopRequested turns true.
    if (! socket.connect (*unit, UnitProtocol::httpPort, connectTimeoutMs, [this] { return stopRequested(); }))
    {
        logFailure (205, "Fehler beim Verbinden auf den Socket", __LINE__);
        return SiteResult::noConnection;
    }

    const auto request = UnitProtocol::BuildGetRequest (path, address);
    // The full request length is passed, so SendAll sends every byte of it.
    if (SendAll (socket, request, (int) request.size()) != SendResult::sent)
    {
        logFailure (206, "Fehler beim Senden der Abfrage, für Details bitte in SendAll Log schauen", __LINE__);
        return SiteResult::notSent;
    }

    std::string received;
    // singleRead accepts any positive byte count; the other way needs the unit to close (or the
    // size limit) before the timeout, and bytes received before a failure are dropped with
    // received.
    const bool gotReply = singleRead ? ReceiveOnce (socket, received, replyTimeoutMs) > 0
                                     : GetLine (socket, received, replyTimeoutMs) == ReadResult::complete;
    if (! gotReply)
    {
        logFailure (207, "Fehler in der GetLine Abfrage, für Details siehe bitte im GetLine Log", __LINE__);
        return SiteResult::noReply;
    }

    reply = std::move (received);
    return SiteResult::received;
}

TCPIP::ProbeResult TCPIP::ProbeConnect()
{
    // The address is read once, trimmed, as in GetSite; the socket library is started only for a
    // parsable address.
    const auto unit = PlatformNetwork::parseIPv4 (TrimWhiteSpace (GetIP()));
    if (! unit || ! PlatformNetwork::startup())
        return ProbeResult::noConnection;

    PlatformNetwork::Socket socket (PlatformNetwork::Socket::Kind::tcp);
    // Non-blocking so startConnect returns at once: connected straight away, failed, or still in
    // progress.
    if (! socket.setBlocking (false))
    {
        printSwitchFailure (socket);
        return ProbeResult::nonBlockingModeFailed;
    }

    switch (socket.startConnect (*unit, UnitProtocol::httpPort))
    {
        case PlatformNetwork::Socket::Connect::connected: return ProbeResult::connected;
        case PlatformNetwork::Socket::Connect::failed: return ProbeResult::noConnection;
        case PlatformNetwork::Socket::Connect::inProgress: break;
    }

    // Only a connect still in progress reaches this point; the socket is made blocking again
    // before the bounded wait.
    if (! socket.setBlocking (true))
    {
        printSwitchFailure (socket);
        return ProbeResult::blockingModeFailed;
    }

    // Refused and unreachable end the wait as failures; only an established connection counts.
    const auto connected = socket.waitUntilConnected (probeTimeoutMs, [this] { return stopRequested(); });
    // A timeout or a stop also gives noConnection.
    return connected == PlatformNetwork::Wait::ready ? ProbeResult::connected : ProbeResult::noConnection;
}

TCPIP::SendResult TCPIP::SendAll (PlatformNetwork::Socket& socket, const std::string& data, int length)
{
    // Empty data is refused even when length is 0.
    if (data.empty())
    {
        logFailure (240, "Send String ist leer", __LINE__);
        return SendResult::emptyData;
    }
    if (length < 0)
    {
        logFailure (241, "Keine groeßen Angabe vom Send String", __LINE__);
        return SendResult::negativeLength;
    }

    // The count is capped at the string's size: a length of 100 on 40 bytes sends 40, and a length
    // of 0 on non-empty data sends nothing yet reports sent.
    const int total = std::min (length, (int) data.size());
    for (int sent = 0; sent < total;)
    {
        // send may take fewer bytes than asked, so the loop resumes at the first unsent byte; each
        // call gets the full receiveTimeoutMs, so the bound holds per call, not for the whole
        // send.
        const int now =
            socket.send (data.data() + sent, total - sent, receiveTimeoutMs, [this] { return stopRequested(); });
        // Zero or less (failure, timeout or stop) ends the send; bytes already sent stay sent.
        if (now <= 0)
            return SendResult::socketFailed;
        sent += now;
    }
    return SendResult::sent;
}

TCPIP::ReadResult TCPIP::GetLine (PlatformNetwork::Socket& socket, std::string& stream, int timeoutMs)
{
    // The whole reply is wanted however the unit splits it, so it is taken in chunks rather
    // than a system call per byte. One deadline for all of it, so a unit that trickles bytes
    // cannot stretch it.
    const auto deadline = juce::Time::getMillisecondCounterHiRes() + timeoutMs;
    std::string chunk ((size_t) readChunk, '\0');

    while (stream.size() < readUntilCloseLimit)
    {
        // Time left, never negative: once the deadline has passed each receive gets 0 ms.
        const int left = (int) std::max (0.0, deadline - juce::Time::getMillisecondCounterHiRes());
        // With 1,048,000 bytes held the receive asks for min(16384, 576) = 576, so a stream that
        // starts below readUntilCloseLimit never grows past it.
        const int wanted = (int) std::min ((size_t) readChunk, readUntilCloseLimit - stream.size());
        const int received = socket.receive (chunk.data(), wanted, left, [this] { return stopRequested(); });
        // The peer closed the connection: what was appended is the whole reply.
        if (received == 0)
            return ReadResult::complete;

        if (received < 0)
        {
            logFailure (230, "Fehler beim Downloaden des Images", __LINE__);
            // stream keeps whatever was appended before the failure.
            return stopRequested() ? ReadResult::stopped : ReadResult::failed;
        }
        stream.append (chunk.data(), (size_t) received);
    }
    // Reaching the limit also counts as complete, even if the unit had more to send.
    return ReadResult::complete;
}

int TCPIP::ReceiveOnce (PlatformNetwork::Socket& socket, std::string& reply, int timeoutMs)
{
    std::string buffer ((size_t) singleReadLimit + 1, '\0');
    const int received = socket.receive (buffer.data(), singleReadLimit, timeoutMs, [this] { return stopRequested(); });
    if (received > 0)
    {
        // Trimmed to the bytes received; on 0 or a failure reply is left as it was.
        buffer.resize ((size_t) received);
        reply = std::move (buffer);
    }
    return received;
}

void TCPIP::logFailure (int code, const char* germanText, int line) const
{
    // Taken as UTF-8 so the non-ASCII letters of the texts survive; the product name goes with
    // each entry.
    writeLog (code, juce::String::fromUTF8 (germanText), tcpipLogSource, line, globalSettings->GetProductName());
}

bool TCPIP::stopRequested() const
{
    // Every socket wait in this client polls this through the lambdas it is given.
    return globalData->GetPleaseExit();
}
