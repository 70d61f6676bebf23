#include "Broadcast.h"

#include "StatusPort.h"

#include "UnitProtocol.h"
#include "core/GlobalData.h"
#include "core/Log.h"
#include "core/StringConversion.h"

#include <chrono>
#include <thread>

static_assert (Broadcast::maxAnswers == GlobalData::lastListIndex, "the answers go to GlobalData's lists");

namespace
{
constexpr const char* broadcastLogSource = "Broadcast";

// Process-wide: every instance's discovery binds the same local port 4028. A plain mutex tried
// once a slice rather than a timed lock: GCC 12's ThreadSanitizer cannot follow a timed lock
// and reports each of its unlocks as a fault.
std::mutex& discoveryLock()
{
    static std::mutex lock;
    return lock;
}
}   // namespace

Broadcast::Broadcast (std::string tag, std::shared_ptr<GlobalData> globalDataToUse)
    : replyTag (std::move (tag)),
      globalData (std::move (globalDataToUse))
{
}

int Broadcast::BroadcastToAllInterfaces()
{
    log ("Start Broadcast To All Interfaces", __LINE__);

    struct RunningMark
    {
        explicit RunningMark (Broadcast& b) : owner (b) { owner.markRunning (true); }
        ~RunningMark() { owner.markRunning (false); }
        Broadcast& owner;
    } running (*this);

    std::unique_lock<std::mutex> oneAtATime (discoveryLock(), std::try_to_lock);
    while (! oneAtATime.owns_lock() && ! stopRequested())
    {
        std::this_thread::sleep_for (std::chrono::milliseconds (PlatformNetwork::waitSliceMs));
        oneAtATime.try_lock();
    }

    if (oneAtATime.owns_lock())
    {
        {
            const std::lock_guard<std::mutex> lock (answerLock);
            answerCount = 0;   // older entries stay behind the count
        }
        globalData->SetBroadcastCount (0);

        if (PlatformNetwork::startup())
            for (const auto& networkInterface : PlatformNetwork::listIpv4Interfaces())
            {
                if (stopRequested())
                    break;
                BroadcastToInterface (DirectedBroadcast (networkInterface));
            }
    }

    log ("Ended Broadcast To All Interfaces", __LINE__);
    return 1;
}

int Broadcast::BroadcastToInterface (std::uint32_t broadcastAddress)
{
    PlatformNetwork::Socket socket (PlatformNetwork::Socket::Kind::udp);
    if (! socket.isOpen() || ! socket.enableBroadcast() || ! socket.bindToPort (UnitProtocol::discoverySourcePort))
        return 10;

    socket.sendTo (broadcastAddress, UnitProtocol::discoveryTargetPort, UnitProtocol::discoveryText,
                   UnitProtocol::discoveryTextLength);

    const auto stop = [this] { return stopRequested(); };
    if (socket.waitReadable (answerSilenceMs, stop) != PlatformNetwork::Wait::ready)
        return -6;

    // One byte more than an answer may have, so a longer one shows.
    char buffer[UnitProtocol::longestDiscoveryAnswer + 1];
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::milliseconds (longestCollectionMs);
    bool processedOne = false;
    do
    {
        std::uint32_t sender = 0;
        const int received = socket.receiveFrom (buffer, (int) sizeof (buffer), sender);
        if (received < 0 || received > UnitProtocol::longestDiscoveryAnswer)
            return -5;

        processedOne = true;
        if (const auto name = UnitProtocol::ReadDiscoveryAnswer (std::string (buffer, (size_t) received), replyTag))
            storeAnswer (*name, sender);
    } while (std::chrono::steady_clock::now() < giveUp
             && socket.waitReadable (answerSilenceMs, stop) == PlatformNetwork::Wait::ready);

    return GetAnswerCount() > 0 || ! processedOne ? 1 : -6;
}

void Broadcast::storeAnswer (const std::string& name, std::uint32_t sender)
{
    // Units leave the factory with one name, so only the sender's address tells two apart.
    const auto address = PlatformNetwork::formatIPv4 (sender);
    const std::lock_guard<std::mutex> lock (answerLock);
    for (int i = 1; i <= answerCount; ++i)
        if (answerIps[(size_t) i] == address)
            return;   // the same unit again, or on a second interface

    if (answerCount >= maxAnswers)
        return;

    ++answerCount;
    answerNames[(size_t) answerCount] = name;
    answerIps[(size_t) answerCount] = address;
    lastAnswerIp = address;
    globalData->SetBroadcastIp (answerCount, address);
    globalData->SetBroadcastCount (answerCount);
}

std::string Broadcast::ReceiveStatus()
{
    // Other units may send to the same port (one linked before, or another instance's): only
    // the linked unit's datagrams count, and another instance waiting on the port hears its
    // own unit's as well.
    return StatusPort::Receive (globalData->GetStatusPort(), TrimWhiteSpace (globalData->GetDeviceIp()), statusWaitMs,
                                UnitProtocol::longestStatusDatagram);
}

int Broadcast::GetAnswerCount() const
{
    const std::lock_guard<std::mutex> lock (answerLock);
    return answerCount;
}

std::string Broadcast::GetAnswerName (int index) const
{
    const std::lock_guard<std::mutex> lock (answerLock);
    return index >= 1 && index <= answerCount ? answerNames[(size_t) index] : std::string();
}

std::string Broadcast::GetAnswerIp (int index) const
{
    const std::lock_guard<std::mutex> lock (answerLock);
    return index >= 1 && index <= answerCount ? answerIps[(size_t) index] : std::string();
}

std::string Broadcast::GetLastAnswerIp() const
{
    const std::lock_guard<std::mutex> lock (answerLock);
    return lastAnswerIp;
}

std::uint32_t Broadcast::DirectedBroadcast (const PlatformNetwork::Ipv4Interface& networkInterface)
{
    const auto network = networkInterface.address & networkInterface.netmask;
    return networkInterface.hasBroadcast ? (network | ~networkInterface.netmask) : network;
}

void Broadcast::markRunning (bool starting)
{
    // The flag stays up while any discovery of this instance runs, so the processor's
    // destructor does not take the end of one for the end of all.
    const std::lock_guard<std::mutex> lock (runningLock);
    discoveriesRunning += starting ? 1 : -1;
    globalData->SetBroadcastRunning (discoveriesRunning > 0);
}

bool Broadcast::stopRequested() const
{
    return globalData->GetPleaseExit();
}

void Broadcast::log (const char* message, int line) const
{
    const auto* constants = globalData->GetGlobalSettings();
    writeLog (1, message, broadcastLogSource, line, constants != nullptr ? constants->GetProductName() : std::string());
}
