/*
 * Runs the unit's UDP thread: one loop polls both sockets, answers each discovery request that
 * arrives and sends a status datagram whenever the state's interval comes due. What it sends and
 * whether it answers are read from the shared UnitState on every pass, so a test's change takes
 * effect within one poll slice. start binds both sockets before the thread begins, and stop joins
 * the thread before it closes them.
 */
#include "UnitUdpResponder.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>

namespace
{
const std::string discoveryRequest = "Ciao Mac ist hier";

using Clock = std::chrono::steady_clock;

// The wildcard socket also gets unicasts meant for addresses no unit holds; only
// broadcasts are for every unit.
bool isBroadcast (const std::string& destination)
{
    const auto dot = destination.rfind ('.');
    return dot != std::string::npos && destination.substr (dot + 1) == "255";
}
}   // namespace

UnitUdpResponder::UnitUdpResponder (UnitState& stateToServe) : state (stateToServe)
{
}

UnitUdpResponder::~UnitUdpResponder()
{
    stop();
}

bool UnitUdpResponder::start (std::string& error)
{
    stop();
    anyAddress = SimSockets::bindUdp ("0.0.0.0", discoveryPort, true, error);
    if (! anyAddress.valid())
        return false;
    ownAddress = SimSockets::bindUdp (state.identity().address, discoveryPort, false, error);
    if (! ownAddress.valid())
    {
        // When the unit's own address cannot be bound the wildcard socket is released too, so a
        // failed start holds no port.
        anyAddress.reset();
        return false;
    }
    stopRequested = false;
    // -1 never equals a state generation, so the first sendStatusWhenDue takes up the current
    // interval and sends at once.
    scheduleGeneration = -1;
    thread = std::thread ([this] { run(); });
    return true;
}

void UnitUdpResponder::stop()
{
    // The flag is set before the join; run sees it within one poll slice, its longest wait.
    stopRequested = true;
    if (thread.joinable())
        thread.join();
    anyAddress.reset();
    ownAddress.reset();
}

void UnitUdpResponder::run()
{
    while (! stopRequested)
    {
        pollfd polled[] = { { anyAddress.get(), POLLIN, 0 }, { ownAddress.get(), POLLIN, 0 } };
        auto wait = SimSockets::pollSliceMs;
        if (state.statusIntervalMs() > 0 && scheduleGeneration == state.statusScheduleGeneration())
        {
            const auto untilStatus = std::chrono::duration_cast<std::chrono::milliseconds> (nextStatus - Clock::now());
            // The wait is cut to the time left before the next status and clamped to
            // 0..pollSliceMs; an overdue status gives a negative time and so a poll that returns
            // at once.
            wait = std::clamp (static_cast<int> (untilStatus.count()), 0, SimSockets::pollSliceMs);
        }

        // Any poll error but an interrupted call ends the thread; stop still joins it.
        if (::poll (polled, 2, wait) < 0 && errno != EINTR)
            break;

        if ((polled[0].revents & POLLIN) != 0)
            answerWaiting (anyAddress.get(), true);
        if ((polled[1].revents & POLLIN) != 0)
            answerWaiting (ownAddress.get(), false);
        sendStatusWhenDue();
    }
}

void UnitUdpResponder::answerWaiting (int fd, bool onlyBroadcasts)
{
    SimSockets::Datagram datagram;
    // Drains every datagram waiting on the socket before the loop polls again.
    while (SimSockets::receiveFrom (fd, datagram))
    {
        if (onlyBroadcasts && ! isBroadcast (datagram.destination))
            continue;
        // Exactly the 17 characters: a terminating zero or other text is not the request.
        if (datagram.truncated || datagram.data != discoveryRequest)
            continue;

        // Requests are counted even while answering is switched off, so a test can tell an ignored
        // request from one that never arrived.
        state.countDiscoveryRequest();
        if (state.answersDiscovery())
            SimSockets::sendTo (ownAddress.get(), state.discoveryAnswerDatagram(), datagram.sender);
    }
}

void UnitUdpResponder::sendStatusWhenDue()
{
    const auto interval = state.statusIntervalMs();
    const auto generation = state.statusScheduleGeneration();
    const auto now = Clock::now();

    if (generation != scheduleGeneration)
    {
        // A new interval starts at once, so a test need not wait a whole period.
        scheduleGeneration = generation;
        nextStatus = now;
    }
    if (interval <= 0 || now < nextStatus)
        return;
    // The next time counts from now, not from the time that was due, so a late pass shifts the
    // schedule instead of sending a burst; it advances even when no datagram then goes out.
    nextStatus = now + std::chrono::milliseconds (interval);

    const auto port = state.identity().statusPort;
    const auto target = SimSockets::makeAddress (state.statusTarget(), port);
    if (port <= 0 || target.sin_family != AF_INET)
        return;
    // Only a send that succeeds is counted.
    if (SimSockets::sendTo (ownAddress.get(), state.statusDatagram(), target))
        state.countStatusDatagram();
}
