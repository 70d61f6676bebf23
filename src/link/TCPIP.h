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
// endless unit never holds a caller (or the closing host) for long.
// On sockets, not the libcurl linked for the update check: the unit sees UnitProtocol's exact bytes.
// Result codes: 1 success, 0 or negative numbers for failures; failures are logged.
class TCPIP
{
public:
    static constexpr int probeTimeoutMs = 5000;
    static constexpr int connectTimeoutMs = 5000;
    static constexpr int receiveTimeoutMs = 5000;      // for the whole reply
    static constexpr int singleReadLimit = 524287;     // bytes of the one receive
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

    // GET <path> from the linked unit. 1: reply holds the received bytes (headers included);
    // otherwise reply is empty and the result is -3 (empty path), -4 (no socket library),
    // -5 (no socket), -6 (no connection, or the address is no dotted IPv4 address), -7 (the
    // request could not be sent) or -8 (no reply). singleRead: the bytes of one receive, at
    // most singleReadLimit; otherwise everything until the unit closes, at most
    // readUntilCloseLimit. Any thread.
    int GetSite (const std::string& path, bool singleRead, std::string& reply);
    // The same with a bound of its own for the reply (receiveTimeoutMs above).
    int GetSite (const std::string& path, bool singleRead, std::string& reply, int replyTimeoutMs);

    // 1 when the unit accepts a connection on port 80 within five seconds; 0 when it refuses,
    // cannot be reached, does not answer or the address is unusable; -1 or -2 when the socket
    // cannot be switched between non-blocking and blocking mode. Any thread.
    int ProbeConnect();

    // The steps of GetSite on an open connection.
    // 1 after all bytes went out; -1 empty data, -2 negative length, -3 the socket failed.
    int SendAll (PlatformNetwork::Socket& socket, const std::string& data, int length);
    // Appends until the peer closes (or the limit is reached): 0; a failed or timed-out
    // receive: -99 when pleaseExit is set, else -10.
    int GetLine (PlatformNetwork::Socket& socket, std::string& stream, int timeoutMs = receiveTimeoutMs);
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
