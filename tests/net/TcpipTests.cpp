// The HTTP client against the simulated unit (and small scripted servers for what the unit
// does not do): the bytes on the wire, every reply shape and fault, time bounds, threads.
#include "NetTestSupport.h"
#include "link/UnitProtocol.h"
#include "sim/SimulatedUnit.h"

#include <gtest/gtest.h>

#include <fstream>
#include <linux/sockios.h>
#include <sys/ioctl.h>
#include <vector>

using namespace NetTestSupport;
using Fault = SimulatedUnit::Fault;
using SiteResult = TCPIP::SiteResult;
using ProbeResult = TCPIP::ProbeResult;

// Found by the test framework next to the results' own type, so a failure names the number.
inline void PrintTo (TCPIP::SiteResult result, std::ostream* out)
{
    *out << "SiteResult " << (int) result;
}
inline void PrintTo (TCPIP::ProbeResult result, std::ostream* out)
{
    *out << "ProbeResult " << (int) result;
}
inline void PrintTo (TCPIP::SendResult result, std::ostream* out)
{
    *out << "SendResult " << (int) result;
}

namespace
{

// Counts matches that may overlap, because each search restarts one character after the last hit.
// For example, "aaa" with needle "aa" counts 2. An empty needle matches at every position, so it
// counts text.size() + 1.
size_t occurrences (const std::string& text, const std::string& needle)
{
    size_t count = 0;
    for (auto at = text.find (needle); at != std::string::npos; at = text.find (needle, at + 1))
        ++count;
    return count;
}

// Counts log entries that carry this code and text under the "TCP & IP" source. The log keeps
// growing across tests, so callers take a count before a call and expect exactly one more after
// it, never an absolute number.
size_t logLines (const std::string& codeAndText)
{
    return occurrences (CoreTestSupport::logText(), codeAndText + ":::TCP & IP:::");
}

// The exact log texts the client writes. The number before ":::" is the code, and logLines matches
// code and text together, so a changed wording fails the count.
const std::string noPage = "202:::Es wurde keine aufzurufende Seite angegeben";
const std::string noConnection = "205:::Fehler beim Verbinden auf den Socket";
const std::string noReply = "207:::Fehler in der GetLine Abfrage, für Details siehe bitte im GetLine Log";
const std::string receiveFailed = "230:::Fehler beim Downloaden des Images";

class TcpipWithUnit : public ::testing::Test
{
protected:
    // An ASSERT here stops the test before its body runs. Without a started unit, every request
    // would end in noConnection and the cases would compare against the wrong fault.
    void SetUp() override
    {
        ASSERT_TRUE (unit.start()) << unit.lastError();
        link.client->SetIP ("192.0.2.10");
    }

    // The simulated unit drops or reopens its listener on its next pass.
    void setFault (Fault fault)
    {
        unit.setFault (fault);
        // Waiting, not a signal: the 100 ms is taken to cover one pass of the unit. Without it,
        // the next request could still meet the listener as it was before the fault was set.
        std::this_thread::sleep_for (std::chrono::milliseconds (100));
    }

    SimulatedUnit unit { SimulatedUnit::Identity::at ("192.0.2.10") };
    // The client under test is link.client. Its GlobalData is link.data, which holds the exit flag
    // some tests raise, and link.files and link.constants build further clients.
    Link link;
};
}   // namespace

TEST_F (TcpipWithUnit, RequestGoesOutExactlyAsBuiltToATrimmedAddress)
{
    link.client->SetIP (" 192.0.2.10\r\n");
    std::string reply;
    ASSERT_EQ (link.client->GetSite ("/info", false, reply), SiteResult::received);

    const auto requests = unit.receivedRequests();
    ASSERT_EQ (requests.size(), 1u);
    EXPECT_EQ (requests[0].raw, UnitProtocol::BuildGetRequest ("/info", "192.0.2.10"));
    EXPECT_EQ (requests[0].path, "/info");
    EXPECT_EQ (reply.rfind ("HTTP/1.1 200", 0), 0u);
    EXPECT_EQ (UnitProtocol::ReadStatusPort (reply), unit.identity().statusPort);
}

TEST_F (TcpipWithUnit, AddressThatIsNoDottedIPv4FailsWithoutOpeningAnything)
{
    // Short, with port, out of range, a name, with a space, hex, and with an injected header line.
    // Each is refused before a socket opens. The reply is cleared from "stale", the probe also
    // fails, and the two calls together add exactly one noConnection entry.
    for (const std::string address : { "", "192.0.2", "192.0.2.10:80", "192.0.2.256", "unit.local", "192.0.2.10 80",
                                       "0x7f.0.0.1", "192.0.2.10\r\nX-Injected: 1" })
    {
        SCOPED_TRACE (address);
        link.client->SetIP (address);
        const auto before = logLines (noConnection);
        std::string reply = "stale";
        EXPECT_EQ (link.client->GetSite ("/info", true, reply), SiteResult::noConnection);
        EXPECT_TRUE (reply.empty());
        EXPECT_EQ (link.client->ProbeConnect(), ProbeResult::noConnection);
        EXPECT_EQ (logLines (noConnection), before + 1);
    }
    EXPECT_TRUE (unit.receivedRequests().empty());
}

TEST_F (TcpipWithUnit, EmptyPathFailsWithoutOpeningAnything)
{
    const auto before = logLines (noPage);
    std::string reply = "stale";
    EXPECT_EQ (link.client->GetSite ("", true, reply), SiteResult::emptyPath);
    EXPECT_TRUE (reply.empty());
    EXPECT_EQ (logLines (noPage), before + 1);
    // Gives the unit time to record any request that might still have gone out, so the empty list
    // on the next line means nothing was sent rather than not yet seen.
    std::this_thread::sleep_for (std::chrono::milliseconds (100));
    EXPECT_TRUE (unit.receivedRequests().empty());
}

TEST_F (TcpipWithUnit, EveryReplyShapeAndFault)
{
    // Only the Fault::slow cases are delayed, by 300 ms each. In those cases both reading modes
    // must still get the full reply.
    unit.setSlowReplyMs (300);
    const struct
    {
        Fault fault;
        // True reads once; false reads until the unit closes the connection. In the table,
        // closingEarly tells the two apart: a single read fails with noReply, while reading until
        // close accepts the empty result as received.
        bool singleRead;
        SiteResult result;
        const char* replyStart;   // nullptr: empty reply
        const std::string* logged;
    } cases[] = {
        { Fault::none, true, SiteResult::received, "HTTP/1.1 200 OK", nullptr },
        { Fault::none, false, SiteResult::received, "HTTP/1.1 200 OK", nullptr },
        { Fault::slow, true, SiteResult::received, "HTTP/1.1 200 OK", nullptr },
        { Fault::slow, false, SiteResult::received, "HTTP/1.1 200 OK", nullptr },
        { Fault::garbage, true, SiteResult::received, "", nullptr },
        { Fault::garbage, false, SiteResult::received, "", nullptr },
        { Fault::closingEarly, true, SiteResult::noReply, nullptr, &noReply },
        { Fault::closingEarly, false, SiteResult::received, nullptr, nullptr },
        { Fault::refusing, true, SiteResult::noConnection, nullptr, &noConnection },
        { Fault::refusing, false, SiteResult::noConnection, nullptr, &noConnection },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "fault " << (int) c.fault << ", single read " << c.singleRead);
        setFault (c.fault);
        // Taken before the call so that only the entry this call adds is counted; cases with no
        // expected entry skip the count.
        const auto logged = c.logged != nullptr ? logLines (*c.logged) : 0;

        // A failure after a success leaves no earlier reply behind.
        std::string reply = "the reply of an earlier request";
        EXPECT_EQ (link.client->GetSite ("/dinfo", c.singleRead, reply), c.result);
        if (c.replyStart == nullptr)
        {
            EXPECT_TRUE (reply.empty());
        }
        else
        {
            EXPECT_FALSE (reply.empty());
            // For the garbage rows replyStart is "", and rfind of "" at 0 always yields 0. Those
            // rows therefore check only that some reply arrived, not its content.
            EXPECT_EQ (reply.rfind (c.replyStart, 0), 0u) << reply.substr (0, 40);
        }
        if (c.fault == Fault::none && ! c.singleRead)
        {
            // Only a full read of a healthy reply must carry the device name. A single read may
            // stop before the body.
            EXPECT_NE (UnitProtocol::ReadDeviceName (reply), std::nullopt);
        }
        if (c.logged != nullptr)
        {
            EXPECT_EQ (logLines (*c.logged), logged + 1);
        }
    }
}

TEST_F (TcpipWithUnit, SilentUnitHoldsNoCallerLongerThanTheReceiveBound)
{
    setFault (Fault::silent);
    const auto before = logLines (receiveFailed);
    SiteResult results[2] {};
    const auto start = std::chrono::steady_clock::now();
    // Both reading modes run at once against the same silent unit. Each must give up at the
    // receive bound on its own, so the total stays near one bound rather than two.
    std::thread untilClose (
        [&]
        {
            std::string reply;
            results[1] = link.client->GetSite ("/info", false, reply);
        });
    std::string reply;
    results[0] = link.client->GetSite ("/dinfo", true, reply);
    untilClose.join();
    const auto elapsed = millisecondsSince (start);

    EXPECT_EQ (results[0], SiteResult::noReply);
    EXPECT_EQ (results[1], SiteResult::noReply);
    // The lower edge shows the waits really lasted, with 100 ms of slack for timer rounding. The
    // upper edge allows 2000 ms for thread start and scheduling.
    EXPECT_GE (elapsed, TCPIP::receiveTimeoutMs - 100);
    EXPECT_LT (elapsed, TCPIP::receiveTimeoutMs + 2000);
    EXPECT_EQ (logLines (receiveFailed), before + 1);   // only the reading until close has one
}

TEST_F (TcpipWithUnit, QuitRequestEndsEveryWaitWithinASlice)
{
    setFault (Fault::silent);
    TCPIP prober (link.files, link.data, link.constants);
    // A second client on its own address. This puts a connect attempt and a read of a silent unit
    // in flight at the same moment, and both must see the exit flag.
    prober.SetIP (nobodyAddress);

    SiteResult result {};
    std::thread request (
        [&]
        {
            std::string reply;
            result = link.client->GetSite ("/info", false, reply);
        });
    std::thread probe ([&] { EXPECT_EQ (prober.ProbeConnect(), ProbeResult::noConnection); });

    // Lets both threads reach their waits before the flag is raised. Raised earlier, the calls
    // could return at their first check and prove nothing about waking a wait in progress.
    std::this_thread::sleep_for (std::chrono::milliseconds (300));
    const auto quit = std::chrono::steady_clock::now();
    link.data->SetPleaseExit();
    request.join();
    probe.join();

    EXPECT_EQ (result, SiteResult::noReply);
    // 500 ms after the flag, both the read and the probe have returned, so every wait must check
    // the flag in slices shorter than that.
    EXPECT_LT (millisecondsSince (quit), 500);
}

TEST_F (TcpipWithUnit, EightThreadsEachGetTheirOwnReply)
{
    constexpr int threads = 8, requestsEach = 25;
    std::atomic<int> wrong { 0 }, failed { 0 };
    std::vector<std::thread> callers;
    for (int t = 0; t < threads; ++t)
        callers.emplace_back (
            [&, t]
            {
                for (int r = 0; r < requestsEach; ++r)
                {
                    // The unit names an unknown path in its 404 page, so each reply shows its request.
                    const auto path = "/thread-" + std::to_string (t) + "/request-" + std::to_string (r);
                    std::string reply;
                    // Even requests read once and odd ones read until close, so both modes share
                    // the client concurrently. A reply that names another thread's path counts as
                    // wrong, not failed.
                    if (link.client->GetSite (path, (r % 2) == 0, reply) != SiteResult::received)
                        ++failed;
                    else if (reply.find ("The page " + path + " does not") == std::string::npos)
                        ++wrong;
                }
            });
    for (auto& caller : callers)
        caller.join();

    EXPECT_EQ (failed, 0);
    EXPECT_EQ (wrong, 0);
    // 8 threads × 25 requests = 200 requests. No request may be lost or sent twice.
    EXPECT_EQ (unit.receivedRequests().size(), (size_t) (threads * requestsEach));
}

TEST (TcpipAddress, RequestsWhileTheAddressChangesReachTheUnitTheyName)
{
    SimulatedUnit first (SimulatedUnit::Identity::at ("192.0.2.10", "VELMOR 10")),
        second (SimulatedUnit::Identity::at ("192.0.2.11", "VELMOR 11"));
    ASSERT_TRUE (first.start()) << first.lastError();
    ASSERT_TRUE (second.start()) << second.lastError();
    Link link;
    link.client->SetIP ("192.0.2.10");

    std::atomic<bool> done { false };
    std::thread switcher (
        [&]
        {
            // Flips the address as fast as it can while the callers run. Each request must still
            // use a single address throughout: the one it connected to.
            for (int i = 0; ! done; ++i)
                link.client->SetIP (i % 2 == 0 ? "192.0.2.11" : "192.0.2.10");
        });
    std::vector<std::thread> callers;
    std::atomic<int> failed { 0 };
    for (int t = 0; t < 4; ++t)
        callers.emplace_back (
            [&]
            {
                for (int r = 0; r < 30; ++r)
                    if (std::string reply; link.client->GetSite ("/dinfo", true, reply) != SiteResult::received)
                        ++failed;
            });
    for (auto& caller : callers)
        caller.join();
    done = true;
    switcher.join();

    EXPECT_EQ (failed, 0);
    for (auto* unit : { &first, &second })
        for (const auto& request : unit->receivedRequests())
            EXPECT_NE (request.raw.find ("\r\nHost:" + unit->identity().address + "\r\n"), std::string::npos)
                << request.raw;
    // 4 callers × 30 requests = 120, split between the two units in any proportion.
    EXPECT_EQ (first.receivedRequests().size() + second.receivedRequests().size(), 120u);
}

TEST (TcpipAddress, SetIpStoresEverywhereUnlessTheInstanceIsClosing)
{
    TestEnvironment::clearProductFolder();
    Link link;
    // SetIP stores the address in three places: this file, the instance's slot 1 in GlobalData and
    // the client itself.
    const auto ipFile = link.files->GetSettingsFolder().getChildFile ("IP.txt");

    link.client->SetIP ("192.0.2.10");
    EXPECT_EQ (CoreTestSupport::readBytes (ipFile), "192.0.2.10");
    EXPECT_EQ (link.data->GetInstanceDeviceIp (1), "192.0.2.10");
    EXPECT_EQ (link.client->GetIP(), "192.0.2.10");

    ipFile.deleteFile();
    link.data->SetInstanceDeviceIp (1, "");
    // With exit requested, SetIP must touch none of the three. The file stays deleted, the slot
    // stays empty and GetIP still returns the earlier address.
    link.data->SetPleaseExit();
    link.client->SetIP ("192.0.2.11");
    EXPECT_FALSE (ipFile.exists());
    EXPECT_EQ (link.data->GetInstanceDeviceIp (1), "");
    EXPECT_EQ (link.client->GetIP(), "192.0.2.10");
}

TEST (TcpipProbe, AnswersWithinItsBound)
{
    SimulatedUnit unit (SimulatedUnit::Identity::at ("192.0.2.10"));
    ASSERT_TRUE (unit.start()) << unit.lastError();
    Link link;

    const struct
    {
        const char* address;
        Fault fault;
        ProbeResult result;
        long long atMostMs;
    } cases[] = {
        { "192.0.2.10", Fault::none, ProbeResult::connected, 1000 },
        { "192.0.2.10", Fault::silent, ProbeResult::connected, 1000 },        // accepting is enough
        { "192.0.2.10", Fault::refusing, ProbeResult::noConnection, 1000 },   // refused is no connection
        { "192.0.2.12", Fault::none, ProbeResult::noConnection, 1000 },       // nothing listens there
        { "192.0.2.99", Fault::none, ProbeResult::noConnection, TCPIP::probeTimeoutMs + 1000 },   // nobody answers
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.address);
        unit.setFault (c.fault);
        // Same pause as setFault in the fixture, for the unit's next pass.
        std::this_thread::sleep_for (std::chrono::milliseconds (100));
        link.client->SetIP (c.address);
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ (link.client->ProbeConnect(), c.result);
        EXPECT_LT (millisecondsSince (start), c.atMostMs);
    }
}

TEST (TcpipReplies, TwoSegmentsFirstOnlyForASingleRead)
{
    const std::string first = "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\n", second = "hello";
    ScriptedServer server ("192.0.2.10",
                           [&] (int connection)
                           {
                               readRequest (connection);
                               sendAll (connection, first);
                               // The 200 ms gap makes the header and the body arrive as separate
                               // segments. A single read then returns only the first, and a read
                               // until close returns both.
                               std::this_thread::sleep_for (std::chrono::milliseconds (200));
                               sendAll (connection, second);
                           });
    ASSERT_TRUE (server.isListening());
    Link link;
    link.client->SetIP ("192.0.2.10");

    std::string reply;
    EXPECT_EQ (link.client->GetSite ("/info", true, reply), SiteResult::received);
    EXPECT_EQ (reply, first);
    EXPECT_EQ (link.client->GetSite ("/info", false, reply), SiteResult::received);
    EXPECT_EQ (reply, first + second);
}

TEST (TcpipReplies, LongRepliesAreCutAtTheirLimits)
{
    // An endless unit: it sends until the client gives up.
    std::string pattern (65536, 'x');
    for (size_t i = 0; i < pattern.size(); ++i)
        pattern[i] = (char) ('a' + i % 26);
    ScriptedServer server ("192.0.2.10",
                           [&] (int connection)
                           {
                               readRequest (connection);
                               // Sends until the server stops or a send fails, which happens once
                               // the client has closed after reaching its limit.
                               while (! server.isStopping() && sendAll (connection, pattern))
                               {
                               }
                           });
    ASSERT_TRUE (server.isListening());
    Link link;
    link.client->SetIP ("192.0.2.10");

    std::string reply;
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ (link.client->GetSite ("/info", false, reply), SiteResult::received);
    // Exactly the limit, and well within 2000 ms, so the client stops reading at the limit instead
    // of waiting for a close that never comes.
    EXPECT_EQ (reply.size(), TCPIP::readUntilCloseLimit);
    EXPECT_EQ (reply.substr (0, 26), pattern.substr (0, 26));
    EXPECT_LT (millisecondsSince (start), 2000);

    ASSERT_EQ (link.client->GetSite ("/info", true, reply), SiteResult::received);
    EXPECT_LE (reply.size(), (size_t) TCPIP::singleReadLimit);
}

TEST (TcpipReplies, OneReceiveTakesAtMostItsLimitEvenWhenMoreIsWaiting)
{
    // A receive buffer that holds the whole reply, so that all of it waits at once.
    std::ofstream ("/proc/sys/net/ipv4/tcp_rmem") << "4096 2097152 6291456";

    std::string bigReply (600000, 'r');
    std::atomic<bool> delivered { false };
    ScriptedServer server ("192.0.2.10",
                           [&] (int connection)
                           {
                               sendAll (connection, bigReply);
                               // SIOCOUTQ gives the bytes still unsent or unacknowledged in the
                               // send queue. When it reaches 0, everything is in the client's
                               // buffer. The counter starts at 1 so that the loop runs; a failed
                               // ioctl sleeps and retries.
                               for (int queued = 1; queued > 0 && ! server.isStopping();)
                                   if (::ioctl (connection, SIOCOUTQ, &queued) != 0 || queued > 0)
                                       std::this_thread::sleep_for (std::chrono::milliseconds (5));
                               delivered = true;
                               // Keeps the connection open, so the receive sees only buffered data
                               // and no close.
                               while (! server.isStopping())
                                   std::this_thread::sleep_for (std::chrono::milliseconds (5));
                           });
    ASSERT_TRUE (server.isListening());
    Link link;

    PlatformNetwork::Socket socket (PlatformNetwork::Socket::Kind::tcp);
    ASSERT_TRUE (socket.connect (*PlatformNetwork::parseIPv4 ("192.0.2.10"), 80, 1000, {}));
    // Waits up to 200 × 10 ms = 2 s for the server to report the reply delivered.
    for (int i = 0; i < 200 && ! delivered; ++i)
        std::this_thread::sleep_for (std::chrono::milliseconds (10));
    ASSERT_TRUE (delivered);

    std::string reply;
    // With 600000 bytes waiting, one receive still returns exactly singleReadLimit bytes, and they
    // are the first ones.
    EXPECT_EQ (link.client->ReceiveOnce (socket, reply), TCPIP::singleReadLimit);
    EXPECT_EQ (reply, bigReply.substr (0, (size_t) TCPIP::singleReadLimit));
}

TEST (TcpipSending, SendAllRefusesBadInputAndSurvivesAResetPeer)
{
    ScriptedServer server ("192.0.2.10",
                           [] (int connection)
                           {
                               // The reset comes a moment after the accept, so the client has seen its connection
                               // established first, however slowly it runs.
                               const linger resetOnClose { 1, 0 };
                               ::setsockopt (connection, SOL_SOCKET, SO_LINGER, &resetOnClose, sizeof (resetOnClose));
                               std::this_thread::sleep_for (std::chrono::milliseconds (300));
                           });
    ASSERT_TRUE (server.isListening());
    Link link;

    PlatformNetwork::Socket socket (PlatformNetwork::Socket::Kind::tcp);
    ASSERT_TRUE (socket.connect (*PlatformNetwork::parseIPv4 ("192.0.2.10"), 80, 1000, {}));
    // Zero-length and negative-length calls are refused before anything is written. Each is logged
    // once, with code 240 and code 241 respectively.
    EXPECT_EQ (link.client->SendAll (socket, "", 0), TCPIP::SendResult::emptyData);
    EXPECT_EQ (link.client->SendAll (socket, "GET", -1), TCPIP::SendResult::negativeLength);
    EXPECT_TRUE (logHas ("240:::Send String ist leer:::TCP & IP:::"));
    EXPECT_TRUE (logHas ("241:::Keine groeßen Angabe vom Send String:::TCP & IP:::"));

    // Once the reset is in, a second send would raise SIGPIPE and end the host.
    std::string ignored;
    // The read lets the client take in the reset, so the sends below meet a connection already
    // known to be broken.
    link.client->ReceiveOnce (socket, ignored);
    const std::string request (100000, 'q');
    // 100000 bytes do not go out in one small write. Both calls must report socketFailed, and the
    // process must keep running after the second.
    EXPECT_EQ (link.client->SendAll (socket, request, (int) request.size()), TCPIP::SendResult::socketFailed);
    EXPECT_EQ (link.client->SendAll (socket, request, (int) request.size()), TCPIP::SendResult::socketFailed);
}

// A wait with nothing to read lasts to its end and says it timed out. Cut to whole
// milliseconds downwards, the last fraction of each wait was polled with no timeout, a spin
// that made an idle linked instance (waiting for status datagrams all the time) cost as much
// as a busy one: the CPU time such waits take is the network benchmark's "silent socket
// waits" figure (bench/run).
TEST (SocketWait, SilentWaitsLastToTheirEnd)
{
    // A UDP socket that nothing is sent to, so every wait can only time out.
    PlatformNetwork::Socket silent (PlatformNetwork::Socket::Kind::udp);
    ASSERT_TRUE (silent.isOpen());

    // 40 waits of 5 ms each. Repeating them catches a wait that returns early only some of the
    // time.
    for (int wait = 0; wait < 40; ++wait)
    {
        const auto started = std::chrono::steady_clock::now();
        ASSERT_EQ (silent.waitReadable (5, {}), PlatformNetwork::Wait::timedOut);
        // At least the full 5 ms must pass. Returning earlier would mean the last fraction of the
        // wait was not slept.
        EXPECT_GE (std::chrono::steady_clock::now() - started, std::chrono::milliseconds (5)) << "wait " << wait;
    }
}
