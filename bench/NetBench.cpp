// The unit link's costs, printed, not judged:
// - reading a status text (the 22 rows, "comp" and "clip"), 100,000 times: microseconds per
//   read; the processor reads one every 40 ms per instance;
// - one "/knob?" request through TCPIP to a simulated unit, beside a bare socket doing the
//   same connect, send and one receive to the same unit in the same run: median and 99th
//   percentile of each, and their ratio, which is what the client itself adds;
// - silent socket waits: the CPU time of a thread that waits 5 ms at a time on a socket that
//   receives nothing, as a linked instance waits for its unit's status datagrams nearly all
//   the time, beside the time waited; a wait that spins instead of sleeping misses the target.
// Opens sockets: run it only inside the private test network (bench/run).
//
//   VellmorinNetBench [--parses N] [--requests N] [--waits N]

#include "BenchFigures.h"
#include "TestEnvironment.h"
#include "core/GlobalData.h"
#include "core/ProductConstants.h"
#include "core/SafeAndLoad.h"
#include "link/TCPIP.h"
#include "link/UnitProtocol.h"
#include "platform/PlatformNetwork.h"
#include "sim/SimulatedUnit.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace
{
using namespace BenchFigures;

using Clock = std::chrono::steady_clock;
const std::string unitAddress = "192.0.2.10";
const std::string knobPath = UnitProtocol::BuildKnobRequest (
    { { UnitProtocol::KNOB_ADDR_INPUT, 511.5f }, { UnitProtocol::KNOB_ADDR_OUTPUT, 300.0f } });

double microsecondsSince (Clock::time_point start)
{
    return std::chrono::duration<double, std::micro> (Clock::now() - start).count();
}

void benchStatusParsing (int parses)
{
    SimulatedUnit unit ({});
    for (int a = 0; a < SimulatedUnit::addressCount; ++a)
        unit.setControl (a, { 100 + a, 1023, 0, 0, a % 2 });
    unit.setComp (-1500.0f, -1200.0f);
    const auto text = unit.statusText();

    long long sink = 0;
    const auto start = Clock::now();
    for (int i = 0; i < parses; ++i)
    {
        const auto status = UnitProtocol::ReadStatusText (text);
        sink += status.valuesRead + status.rows[(size_t) (i % UnitProtocol::statusRows)][0];
    }
    const auto total = microsecondsSince (start);

    std::printf ("status text (%zu bytes): %d reads, %.3f us per read (checksum %lld)\n", text.size(), parses,
                 total / parses, sink);
}

// What the client does, with nothing around it: connect, send, one receive, close.
bool bareRequest (const std::string& request)
{
    const int fd = ::socket (AF_INET, SOCK_STREAM, 0);
    sockaddr_in target {};
    target.sin_family = AF_INET;
    target.sin_port = htons (80);
    ::inet_pton (AF_INET, unitAddress.c_str(), &target.sin_addr);

    char buffer[4096];
    const bool ok = ::connect (fd, (const sockaddr*) &target, sizeof (target)) == 0
                    && ::send (fd, request.data(), request.size(), MSG_NOSIGNAL) == (ssize_t) request.size()
                    && ::recv (fd, buffer, sizeof (buffer), 0) > 0;
    ::close (fd);
    return ok;
}

bool benchKnobRequest (int requests)
{
    SimulatedUnit::Identity identity;
    identity.address = unitAddress;
    SimulatedUnit unit (identity);
    if (! unit.start())
    {
        std::printf ("the simulated unit did not start: %s\n", unit.lastError().c_str());
        return false;
    }

    const auto constants = std::make_shared<ProductConstants>();
    const auto data = std::make_shared<GlobalData> (constants.get(), SafeAndLoad::GuiSettingsWriter (constants.get()));
    const auto files = std::make_shared<SafeAndLoad> (data.get(), constants.get());
    TCPIP client (files, data, constants);
    client.SetIP (unitAddress);

    const auto request = UnitProtocol::BuildGetRequest (knobPath, unitAddress);
    std::vector<double> viaClient, bare;
    int failures = 0;
    for (int i = 0; i < requests; ++i)
    {
        // Interleaved, so both see the same state of the machine.
        auto start = Clock::now();
        std::string reply;
        failures += client.GetSite (knobPath, true, reply) == TCPIP::SiteResult::received ? 0 : 1;
        viaClient.push_back (microsecondsSince (start));

        start = Clock::now();
        failures += bareRequest (request) ? 0 : 1;
        bare.push_back (microsecondsSince (start));
        unit.clearReceived();
    }

    const auto c = Summary::of (viaClient), b = Summary::of (bare);
    std::printf ("\"%s\" to the simulated unit, %d requests each (%d failed):\n", knobPath.c_str(), requests, failures);
    std::printf ("  TCPIP::GetSite   median %8.1f us   p99 %8.1f us\n", c.median, c.p99);
    std::printf ("  bare socket      median %8.1f us   p99 %8.1f us\n", b.median, b.p99);
    std::printf ("  ratio            median %8.2f      p99 %8.2f\n", c.median / b.median, c.p99 / b.p99);
    return failures == 0;
}

double threadCpuMilliseconds()
{
    timespec now {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
    return (double) now.tv_sec * 1000.0 + (double) now.tv_nsec / 1.0e6;
}

bool benchSilentWaits (int waits)
{
    constexpr int waitMs = 5;
    constexpr double targetShare = 0.05;   // of the time waited
    PlatformNetwork::Socket silent (PlatformNetwork::Socket::Kind::udp);
    if (! silent.isOpen())
    {
        std::printf ("silent socket waits: no socket\n");
        return false;
    }

    int timedOut = 0;
    const auto start = Clock::now();
    const auto cpuBefore = threadCpuMilliseconds();
    for (int i = 0; i < waits; ++i)
        timedOut += silent.waitReadable (waitMs, {}) == PlatformNetwork::Wait::timedOut ? 1 : 0;
    const auto cpu = threadCpuMilliseconds() - cpuBefore;
    const auto wall = microsecondsSince (start) / 1000.0;

    std::printf ("silent socket waits of %d ms, %d waits (%d timed out): %.1f ms of CPU in %.1f ms waited, %.2f %% "
                 "(target below %.0f %%: %s)\n",
                 waitMs, waits, timedOut, cpu, wall, 100.0 * cpu / wall, 100.0 * targetShare,
                 verdict (cpu < wall * targetShare));
    return timedOut == waits;
}

}   // namespace

int main (int argc, char** argv)
{
    // SetIP writes the "IP" file and failures are logged: keep them out of the real profile.
    TestEnvironment::redirectHome();

    benchStatusParsing (intArgument (argc, argv, "--parses", 100000));
    const bool measured = benchKnobRequest (intArgument (argc, argv, "--requests", 2000));
    const bool waited = benchSilentWaits (intArgument (argc, argv, "--waits", 200));

    TestEnvironment::home().deleteRecursively();
    return measured && waited ? 0 : 1;
}
