/*
 * Puts a facade over the unit's state and its two servers. Impl owns one UnitState, the HTTP
 * server and the UDP responder are built from it, and every setter and getter forwards to that
 * state. A mutex orders start, stop and lastError. start brings up HTTP before UDP and stops HTTP
 * again if UDP fails, so a failed start leaves nothing serving; the destructor stops both.
 */
#include "SimulatedUnit.h"

#include "UnitHttpServer.h"
#include "UnitState.h"
#include "UnitUdpResponder.h"

#include <mutex>

struct SimulatedUnit::Impl
{
    // state is declared before http and udp, so it is constructed before them and destroyed after
    // them.
    explicit Impl (Identity identity) : state (std::move (identity)), http (state), udp (state) {}

    UnitState state;
    UnitHttpServer http;
    UnitUdpResponder udp;

    std::mutex lifecycle;   // start() and stop() from different test threads
    bool running = false;
    std::string error;
};

SimulatedUnit::SimulatedUnit (Identity identity) : impl (std::make_unique<Impl> (std::move (identity)))
{
}

SimulatedUnit::~SimulatedUnit()
{
    // Stopping here ends the servers before Impl and its state are destroyed.
    stop();
}

bool SimulatedUnit::start()
{
    std::lock_guard<std::mutex> guard (impl->lifecycle);
    // A second start keeps the running servers, returns true and leaves the stored error as it is.
    if (impl->running)
        return true;

    std::string error;
    if (! impl->http.start (error))
    {
        impl->error = error;
        return false;
    }
    if (! impl->udp.start (error))
    {
        // running stays false, so a later start tries both servers again.
        impl->http.stop();
        impl->error = error;
        return false;
    }
    impl->error.clear();
    impl->running = true;
    return true;
}

void SimulatedUnit::stop()
{
    std::lock_guard<std::mutex> guard (impl->lifecycle);
    // Both stops run even when nothing is running, as after a failed start or a second stop.
    impl->udp.stop();
    impl->http.stop();
    impl->running = false;
}

std::string SimulatedUnit::lastError() const
{
    std::lock_guard<std::mutex> guard (impl->lifecycle);
    return impl->error;
}

const SimulatedUnit::Identity& SimulatedUnit::identity() const noexcept
{
    return impl->state.identity();
}

void SimulatedUnit::setFault (Fault fault)
{
    impl->state.setFault (fault);
}
void SimulatedUnit::setPathFault (const std::string& path, Fault fault, int fromRequest, int count)
{
    impl->state.setPathFault (path, fault, fromRequest, count);
}
void SimulatedUnit::clearPathFault()
{
    // An empty path with Fault::none, from 1 and count 0 is the cleared setting.
    impl->state.setPathFault ({}, Fault::none, 1, 0);
}
void SimulatedUnit::setSlowReplyMs (int milliseconds)
{
    impl->state.setSlowReplyMs (milliseconds);
}
void SimulatedUnit::setAnswersDiscovery (bool answers)
{
    impl->state.setAnswersDiscovery (answers);
}
void SimulatedUnit::setDiscoveryAnswerText (const std::string& text)
{
    impl->state.setDiscoveryAnswerText (text);
}

SimulatedUnit::Control SimulatedUnit::control (int address) const
{
    return impl->state.control (address);
}
void SimulatedUnit::setControl (int address, Control control)
{
    impl->state.setControl (address, control);
}
void SimulatedUnit::setMovedByHand (int address, bool moved)
{
    impl->state.setMovedByHand (address, moved);
}
void SimulatedUnit::setComp (float first, float second)
{
    impl->state.setComp (first, second);
}
void SimulatedUnit::setClipBits (int bits)
{
    impl->state.setClipBits (bits);
}
void SimulatedUnit::setBalance (float balance)
{
    impl->state.setBalance (balance);
}

void SimulatedUnit::setStatusInterval (int intervalMs)
{
    impl->state.setStatusInterval (intervalMs);
}
void SimulatedUnit::setStatusTarget (const std::string& address)
{
    impl->state.setStatusTarget (address);
}
std::string SimulatedUnit::statusText() const
{
    return impl->state.statusText();
}

std::vector<SimulatedUnit::Request> SimulatedUnit::receivedRequests() const
{
    return impl->state.receivedRequests();
}
int SimulatedUnit::discoveryRequestsReceived() const
{
    return impl->state.discoveryRequests();
}
int SimulatedUnit::statusDatagramsSent() const
{
    return impl->state.statusDatagramsSent();
}
void SimulatedUnit::clearReceived()
{
    impl->state.clearReceived();
}
