#pragma once

#include "platform/PlatformNetwork.h"

#include <memory>
#include <mutex>
#include <string>

class GlobalData;
class ProductConstants;
class SafeAndLoad;

// HTTP/1.1 client to the linked unit (TCP port 80) and its connection probe. One per plug-in
// instance, used by the message thread, the send threads, the status fetch, the unit search
// and the editor at the same time: every request opens its own connection and hands its
// reply to its own caller, and the address is read whole under a lock. Every connect and
// receive is bounded and ends early once GlobalData's pleaseExit is set, so a silent or
// endless unit never holds a caller (or the closing host) for long. Failures are logged.
// On sockets, not the libcurl linked for the update check: the unit sees UnitProtocol's exact bytes.
class TCPIP
{
public:
    // The results keep the numbers they always had: the unit search's log lines write the
    // probe's as a number, and the others are only ever compared by name.
    enum class SiteResult
    {
        received = 1,
        emptyPath = -3,
        noSocketLibrary = -4,
        noSocket = -5,
        noConnection = -6,   // also when the address is no dotted IPv4 address
        notSent = -7,
        noReply = -8
    };

    enum class ProbeResult
    {
        connected = 1,
        noConnection = 0,   // refused, unreachable, silent, or the address is unusable
        nonBlockingModeFailed = -1,
        blockingModeFailed = -2
    };

    enum class SendResult
    {
        sent = 1,
        emptyData = -1,
        negativeLength = -2,
        socketFailed = -3
    };

    enum class ReadResult
    {
        complete = 0,   // the peer closed, or the limit was reached
        failed = -10,
        stopped = -99   // the receive failed while pleaseExit was set
    };

    static constexpr int probeTimeoutMs = 5000;
    static constexpr int connectTimeoutMs = 5000;
    static constexpr int receiveTimeoutMs = 5000;    // for the whole reply
    static constexpr int singleReadLimit = 524287;   // bytes of the one receive
    static constexpr size_t readUntilCloseLimit = 1 << 20;

    TCPIP (std::shared_ptr<SafeAndLoad> safeAndLoad, std::shared_ptr<GlobalData> globalData,
           std::shared_ptr<const ProductConstants> constants);

    // Makes the address the linked unit's: the "IP" file, instance entry 1, then the client.
    // Each step is skipped, with all after it, once pleaseExit is set. Any thread.
    void SetIP (const std::string& address);
    std::string GetIP() const;
    // Points the client at an address without storing it anywhere: a unit still to be checked
    // must not become the instance's stored unit. Any thread.
    void UseAddress (const std::string& address);

    // GET <path> from the linked unit. received: reply holds the received bytes (headers
    // included); otherwise reply is empty. singleRead: the bytes of one receive, at most
    // singleReadLimit; otherwise everything until the unit closes, at most
    // readUntilCloseLimit. Any thread.
    SiteResult GetSite (const std::string& path, bool singleRead, std::string& reply);
    // The same with a bound of its own for the reply (receiveTimeoutMs above).
    SiteResult GetSite (const std::string& path, bool singleRead, std::string& reply, int replyTimeoutMs);

    // Whether the unit accepts a connection on port 80 within five seconds. Any thread.
    ProbeResult ProbeConnect();

    // The steps of GetSite on an open connection.
    SendResult SendAll (PlatformNetwork::Socket& socket, const std::string& data, int length);
    // Appends until the peer closes (or the limit is reached); a failed or timed-out receive
    // is failed, or stopped when pleaseExit is set.
    ReadResult GetLine (PlatformNetwork::Socket& socket, std::string& stream, int timeoutMs = receiveTimeoutMs);
    // One receive into a buffer of this call: the byte count (the reply), 0 when the peer
    // closed at once, -1 when the receive failed or timed out.
    int ReceiveOnce (PlatformNetwork::Socket& socket, std::string& reply, int timeoutMs = receiveTimeoutMs);

private:
    void logFailure (int code, const char* germanText, int line) const;
    bool stopRequested() const;

    std::shared_ptr<SafeAndLoad> safeAndLoad;
    std::shared_ptr<GlobalData> globalData;
    std::shared_ptr<const ProductConstants> globalSettings;

    mutable std::mutex ipLock;
    std::string ip;
};
