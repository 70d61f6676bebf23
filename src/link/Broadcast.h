#pragma once

#include "platform/PlatformNetwork.h"

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

class GlobalData;

// The UDP side of the unit link, one per plug-in instance:
// - discovery: "Ciao Mac ist hier" from port 4028 to port 4029 of every IPv4 interface's
//   directed broadcast address, collecting the units' answers (name and sender address)
//   until one second passes without one; run by the unit-search and re-discovery threads;
// - status: one datagram of the linked unit on the status port, waited for 50 ms; run by the
//   status-fetch thread or the message thread.
// One discovery runs at a time in the whole process (instances share port 4028, and a search
// and a re-discovery of one instance share the answers). The answer accessors hand out
// copies and may be called from any thread; they show the last discovery's results.
class Broadcast
{
public:
    static constexpr int maxAnswers = 98;               // indexes 1 to 98, as GlobalData's lists
    static constexpr int answerSilenceMs = 1000;        // the collection ends this long after the last answer
    static constexpr int longestCollectionMs = 20000;   // per interface, however busy the network
    static constexpr int statusWaitMs = 50;

    Broadcast (std::string tag, std::shared_ptr<GlobalData> globalData);

    // Always 1; the outcome is GetAnswerCount() and the answers (and GlobalData's broadcastIps
    // and broadcastCount). GlobalData's broadcastRunning is set while it runs.
    int BroadcastToAllInterfaces();

    // One interface's share of a discovery, for its directed broadcast address: 1 (answers so
    // far, or nothing to read), -5 (a receive failed, or an answer was too long), -6 (no answer
    // within a second, or none that counts), 10 (no socket, no broadcast, or port 4028 taken).
    int BroadcastToInterface (std::uint32_t broadcastAddress);

    // The linked unit's status datagram (from GlobalData's deviceIp to its statusPort, at most
    // longestStatusDatagram bytes, up to its first zero byte), or an empty text.
    std::string ReceiveStatus();

    int GetAnswerCount() const;
    std::string GetAnswerName (int index) const;   // 1 to the count; empty outside
    std::string GetAnswerIp (int index) const;
    std::string GetLastAnswerIp() const;
    const std::string& GetReplyTag() const noexcept { return replyTag; }

    // The interface's address AND its mask, OR the inverted mask when it broadcasts.
    static std::uint32_t DirectedBroadcast (const PlatformNetwork::Ipv4Interface& networkInterface);

private:
    void storeAnswer (const std::string& name, std::uint32_t sender);
    void markRunning (bool starting);
    bool stopRequested() const;
    void log (const char* message, int line) const;

    const std::string replyTag;
    std::shared_ptr<GlobalData> globalData;

    mutable std::mutex answerLock;   // guards the answers
    std::array<std::string, maxAnswers + 1> answerNames;
    std::array<std::string, maxAnswers + 1> answerIps;
    std::string lastAnswerIp;
    int answerCount = 0;

    std::mutex runningLock;   // a search and a re-discovery may overlap in one instance
    int discoveriesRunning = 0;
};
