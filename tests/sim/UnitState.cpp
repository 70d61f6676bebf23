/*
 * Holds everything a simulated unit knows behind one mutex, shared by the HTTP server thread, the
 * UDP side and the test. handleRequest is the HTTP entry point and does its work in one locked
 * step. It records the request, keeps its sender as the status target unless an explicit target is
 * set, picks the fault and builds the response. Methods ending in Locked expect the caller to hold
 * the lock already.
 */
#include "UnitState.h"

#include "UnitPages.h"

#include <algorithm>
#include <cmath>

namespace
{
// Longer than the plug-in accepts: discovery answers over 512 bytes, status over 2047.
constexpr size_t oversizedDiscoveryAnswer = 600;
constexpr size_t oversizedStatusDatagram = 2100;

bool validAddress (int address)
{
    // addressCount itself is out of range. Every accessor here ignores such addresses, and reading
    // one gives a default value.
    return address >= 0 && address < SimulatedUnit::addressCount;
}

bool startsWith (const std::string& text, const std::string& prefix)
{
    return text.compare (0, prefix.size(), prefix) == 0;
}
}   // namespace

UnitState::UnitState (SimulatedUnit::Identity identityToUse) : id (std::move (identityToUse))
{
}

SimulatedUnit::Fault UnitState::fault() const
{
    std::lock_guard<std::mutex> guard (lock);
    return currentFault;
}

void UnitState::setFault (SimulatedUnit::Fault newFault)
{
    std::lock_guard<std::mutex> guard (lock);
    currentFault = newFault;
}

void UnitState::setPathFault (const std::string& path, SimulatedUnit::Fault pathsFault, int fromRequest, int count)
{
    std::lock_guard<std::mutex> guard (lock);
    // Fault none clears the path, which switches path faults off. fromRequest is at least 1, and
    // count 0 means no end. With from 2 and count 3, the path's requests 2, 3 and 4 get the fault.
    // seen restarts at 0.
    pathFault = { pathsFault == SimulatedUnit::Fault::none ? std::string() : path, pathsFault,
                  std::max (1, fromRequest), std::max (0, count), 0 };
}

std::chrono::milliseconds UnitState::slowReply() const
{
    std::lock_guard<std::mutex> guard (lock);
    return std::chrono::milliseconds (slowMs);
}

void UnitState::setSlowReplyMs (int milliseconds)
{
    std::lock_guard<std::mutex> guard (lock);
    // Negative delays become 0.
    slowMs = std::max (0, milliseconds);
}

bool UnitState::answersDiscovery() const
{
    std::lock_guard<std::mutex> guard (lock);
    return discoveryAnswers;
}

void UnitState::setAnswersDiscovery (bool answers)
{
    std::lock_guard<std::mutex> guard (lock);
    discoveryAnswers = answers;
}

std::string UnitState::discoveryAnswerDatagram() const
{
    std::lock_guard<std::mutex> guard (lock);
    // Without custom text the answer is built from the unit's name.
    auto text = discoveryText.empty() ? UnitPages::discoveryAnswer (id.name) : discoveryText;
    if (currentFault == SimulatedUnit::Fault::oversizedDatagrams)
        text = UnitPages::padTo (std::move (text), oversizedDiscoveryAnswer);
    return text;
}

void UnitState::setDiscoveryAnswerText (const std::string& text)
{
    std::lock_guard<std::mutex> guard (lock);
    discoveryText = text;
}

void UnitState::countDiscoveryRequest()
{
    std::lock_guard<std::mutex> guard (lock);
    ++discoveryCount;
}

int UnitState::discoveryRequests() const
{
    std::lock_guard<std::mutex> guard (lock);
    return discoveryCount;
}

SimulatedUnit::Control UnitState::control (int address) const
{
    std::lock_guard<std::mutex> guard (lock);
    // An address out of range reads as a default Control, not an error.
    return validAddress (address) ? controls[static_cast<size_t> (address)] : SimulatedUnit::Control {};
}

void UnitState::setControl (int address, SimulatedUnit::Control newControl)
{
    std::lock_guard<std::mutex> guard (lock);
    if (validAddress (address))
        controls[static_cast<size_t> (address)] = newControl;
}

void UnitState::setMovedByHand (int address, bool moved)
{
    std::lock_guard<std::mutex> guard (lock);
    if (validAddress (address))
        controls[static_cast<size_t> (address)].moved = moved ? 1 : 0;
}

void UnitState::setComp (float first, float second)
{
    std::lock_guard<std::mutex> guard (lock);
    comp[0] = first;
    comp[1] = second;
}

void UnitState::setClipBits (int bits)
{
    std::lock_guard<std::mutex> guard (lock);
    clip = bits;
}

void UnitState::setBalance (float balance)
{
    std::lock_guard<std::mutex> guard (lock);
    balanceValue = balance;
}

int UnitState::statusIntervalMs() const
{
    std::lock_guard<std::mutex> guard (lock);
    return statusInterval;
}

void UnitState::setStatusInterval (int intervalMs)
{
    std::lock_guard<std::mutex> guard (lock);
    statusInterval = std::max (0, intervalMs);
    // The generation grows on every call, even when the interval is unchanged, so a reader can
    // tell that the schedule was set again.
    ++statusGeneration;
}

int UnitState::statusScheduleGeneration() const
{
    std::lock_guard<std::mutex> guard (lock);
    return statusGeneration;
}

void UnitState::setStatusTarget (const std::string& address)
{
    std::lock_guard<std::mutex> guard (lock);
    explicitStatusTarget = address;
}

std::string UnitState::statusTarget() const
{
    std::lock_guard<std::mutex> guard (lock);
    return explicitStatusTarget.empty() ? lastClient : explicitStatusTarget;
}

std::string UnitState::statusText() const
{
    std::lock_guard<std::mutex> guard (lock);
    return statusTextLocked();
}

std::string UnitState::statusTextLocked() const
{
    return UnitPages::statusText (controls, comp[0], comp[1], clip, id.statusPort);
}

std::string UnitState::statusDatagram() const
{
    std::lock_guard<std::mutex> guard (lock);
    // Garbage replaces the whole datagram, and oversized pads it to 2100 bytes, past 2047. The
    // HTTP /info reply uses statusTextLocked and gets neither.
    if (currentFault == SimulatedUnit::Fault::garbage)
        return UnitPages::garbage (UnitPages::garbageLength);
    auto text = statusTextLocked();
    if (currentFault == SimulatedUnit::Fault::oversizedDatagrams)
        text = UnitPages::padTo (std::move (text), oversizedStatusDatagram);
    return text;
}

void UnitState::countStatusDatagram()
{
    std::lock_guard<std::mutex> guard (lock);
    ++statusSent;
}

int UnitState::statusDatagramsSent() const
{
    std::lock_guard<std::mutex> guard (lock);
    return statusSent;
}

void UnitState::applyKnobQuery (const std::string& query)
{
    // Runs under the lock that handleRequest holds.
    for (const auto& pair : UnitPages::parseKnobQuery (query))
    {
        if (! validAddress (pair.address))
            continue;
        auto& c = controls[static_cast<size_t> (pair.address)];
        // The unit keeps whole steps; a fraction on the first value is cut off.
        const auto low = std::min (c.minimum, c.maximum);
        const auto high = std::max (c.minimum, c.maximum);
        const auto clamped =
            std::clamp (std::trunc (pair.value), static_cast<double> (low), static_cast<double> (high));
        c.value = static_cast<int> (clamped);
    }
}

UnitState::Reply UnitState::handleRequest (const std::string& raw, const std::string& clientAddress)
{
    // Taken before the lock, so time spent waiting for it does not shift the recorded arrival.
    const auto receivedAt = std::chrono::steady_clock::now();
    // A request line without a path is recorded and answered as path "", which gets the 404 page.
    const auto path = UnitPages::requestPath (raw).value_or ("");

    std::lock_guard<std::mutex> guard (lock);
    requests.push_back ({ raw, path, receivedAt });
    lastClient = clientAddress;
    // The response is built whatever the fault, so a knob query under any fault still changes the
    // controls.
    const auto fault = faultForLocked (path);
    return { responseLocked (path), fault };
}

// The path's own fault for the requests it counts, else the unit's.
SimulatedUnit::Fault UnitState::faultForLocked (const std::string& path)
{
    if (pathFault.path.empty() || path != pathFault.path)
        return currentFault;

    // seen counts only requests for this path, so other paths do not use up its window.
    const int request = ++pathFault.seen;
    const bool counted =
        request >= pathFault.from && (pathFault.count == 0 || request < pathFault.from + pathFault.count);
    return counted ? pathFault.fault : currentFault;
}

std::string UnitState::responseLocked (const std::string& path)
{
    const auto json = "application/json";
    // Paths match exactly, so "/info?x" gets 404; only "/knob?" and "/balance?" match as prefixes.
    if (path == "/info")
        return UnitPages::httpResponse (200, "OK", json, statusTextLocked());
    if (path == "/dinfo")
        return UnitPages::httpResponse (200, "OK", "text/html", UnitPages::devicePage (id));
    if (startsWith (path, "/knob?"))
    {
        // Drops the 6 characters of "/knob?".
        applyKnobQuery (path.substr (6));
        return UnitPages::httpResponse (200, "OK", json, UnitPages::knobAnswerPage());
    }
    // The exact path is tested before the prefix; a query there is acknowledged without changing
    // the balance.
    if (path == "/balance")
        return UnitPages::httpResponse (200, "OK", json, UnitPages::balancePage (balanceValue));
    if (startsWith (path, "/balance?"))
        return UnitPages::httpResponse (200, "OK", json, UnitPages::knobAnswerPage());
    return UnitPages::httpResponse (404, "Not Found", "text/html", UnitPages::notFoundPage (path));
}

std::vector<SimulatedUnit::Request> UnitState::receivedRequests() const
{
    std::lock_guard<std::mutex> guard (lock);
    return requests;
}

void UnitState::clearReceived()
{
    std::lock_guard<std::mutex> guard (lock);
    // Controls and the count of status datagrams sent stay as they are.
    requests.clear();
    discoveryCount = 0;
}
