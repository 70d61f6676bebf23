// The unit search against simulated units (and small scripted servers for exact replies),
// inside the private test network: the stored address, the discovery over several answers,
// the dialog requests, the quit request and the bounds on silent units.
#include "NetTestSupport.h"
#include "link/Broadcast.h"
#include "link/DeviceFinder.h"
#include "link/UnitProtocol.h"
#include "sim/SimulatedUnit.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

using namespace NetTestSupport;
using Fault = SimulatedUnit::Fault;

namespace
{
// Serial given to the first simulated unit and stored as the expected serial in most cases, so a
// match links and a mismatch takes the other-serial paths.
const std::string firstSerial = "VM00000001";

std::string finderLineStart (int code, const std::string& text)
{
    // Example: finderLineStart (101, "Error in CheckRightDevice, find 404") gives "101:::Error in
    // CheckRightDevice, find 404". Tests use this prefix form when the logged text continues past
    // the given words.
    return std::to_string (code) + ":::" + text;
}

std::string finderLine (int code, const std::string& text)
{
    // Full log line form: finderLine (35, " Mit Broadcast Device gefunden ") yields "35::: Mit
    // Broadcast Device gefunden :::DeviceFinder:::", which logHas must find as written.
    return finderLineStart (code, text) + ":::DeviceFinder:::";
}

std::string settingsTextNamed (const std::string& name)
{
    // Searches the product folder recursively, so the test need not know which numbered subfolder
    // holds the file.
    const auto files =
        TestEnvironment::productFolder().findChildFiles (juce::File::findFiles, true, juce::String (name) + ".txt");
    // An empty result means no such file, or more than one. The tests comparing with "" rely on
    // this to show nothing was stored.
    return files.size() == 1 ? CoreTestSupport::readBytes (files.getFirst()) : std::string();
}

SimulatedUnit::Identity unitIdentity (int number, const std::string& serial)
{
    auto identity = SimulatedUnit::Identity::at ("192.0.2." + std::to_string (10 + number),
                                                 std::string ("VELMOR 0") + std::to_string (number + 1));
    identity.serial = serial;
    return identity;
}

std::unique_ptr<SimulatedUnit> startUnit (const SimulatedUnit::Identity& identity, Fault fault = Fault::none)
{
    auto unit = std::make_unique<SimulatedUnit> (identity);
    // The fault is set before start so the unit behaves faultily from its first request.
    unit->setFault (fault);
    // EXPECT rather than ASSERT, because ASSERT cannot return from a function with a value. A
    // failed start is reported and the test goes on with the unit.
    EXPECT_TRUE (unit->start()) << unit->lastError();
    return unit;
}

// One instance's objects and its search, from a fresh settings folder.
struct SearchingInstance
{
    // Runs in the body, after link and broadcast are built, so those members exist before the
    // folder is cleared.
    SearchingInstance() { TestEnvironment::clearProductFolder(); }

    // Writes slot 1 under "IP", the same file settingsTextNamed ("IP") reads back. A search then
    // starts by checking this address.
    void storeAddress (const std::string& address) { link.files->SafeFiles (1, "IP", address); }

    int find()
    {
        // A new finder each call, over the same shared objects, so state left in GlobalData and
        // broadcast from one search stays visible to the checks.
        DeviceFinder finder (link.constants, link.client, broadcast, link.data);
        return finder.findDevice();
    }

    // Gives tests a finder to call single steps on, such as CheckRightDevice, without running a
    // whole search.
    DeviceFinder finder() { return DeviceFinder (link.constants, link.client, broadcast, link.data); }

    // The end of the search is reported whatever the outcome.
    void expectEndReported() const
    {
        EXPECT_EQ (link.data->GetDeviceSearchActive(), 0);
        EXPECT_FALSE (link.data->GetDeviceFinderRunning());
    }

    void expectNoDialogRequest() const
    {
        EXPECT_FALSE (link.data->GetShowOtherDeviceAlert());
        EXPECT_FALSE (link.data->GetShowOtherDevicesAlert());
        EXPECT_FALSE (link.data->GetShowChooseDeviceAlert());
    }

    Link link;
    // Declared after link so that link.constants and link.data are already built when this
    // initialiser reads them.
    std::shared_ptr<Broadcast> broadcast = std::make_shared<Broadcast> (link.constants->GetShortName(), link.data);
};

// Discovery answers in a fixed order, sent for units that keep quiet themselves: the search
// must try the answers in the order they arrived, which real units do not guarantee.
class OrderedAnswers
{
public:
    explicit OrderedAnswers (std::vector<std::pair<std::string, std::string>> addressAndName)
        : answers (std::move (addressAndName))
    {
        // The thread starts at construction, so the listener is in place before find() sends its
        // discovery request.
        thread = std::thread ([this] { run(); });
    }

    // Joining makes the answers' scope in a test last until every answer has been sent or the wait
    // has given up.
    ~OrderedAnswers() { thread.join(); }

private:
    void run()
    {
        sockaddr_in sender {};
        // If no discovery request arrives, nothing is sent and the thread ends, so a failed search
        // cannot leave answers in flight.
        if (! hearing.receive (5000, &sender))
            return;
        for (const auto& [address, name] : answers)
        {
            RawUdp from (address, 5000);
            // Each reply goes to the port the request came from, so the search's socket receives
            // it. The reply is sent from the answer's own address, which the search takes as the
            // unit's address.
            from.sendTo ("{\"name\":\"" + name + "\"}", plugInAddress, ntohs (sender.sin_port));
            // The 30 ms gap keeps arrival order equal to list order.
            std::this_thread::sleep_for (std::chrono::milliseconds (30));
        }
    }

    std::vector<std::pair<std::string, std::string>> answers;
    // The final true argument is needed so this socket can hear on the discovery port alongside
    // the simulated units.
    RawUdp hearing { "0.0.0.0", UnitProtocol::discoveryTargetPort, true };
    std::thread thread;
};

// A "/dinfo" reply of exactly the given length: headers, the text, then padding.
std::string dinfoReplyOfLength (const std::string& text, size_t length)
{
    // The headers are 38 characters. With the 39-character named text used in the checks, the
    // reply holds 77 characters before padding.
    auto reply = "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + text;
    // This pads with dots up to length and the next line cuts to it. A text longer than length is
    // therefore truncated. Example: 77 characters padded to 199 adds 122 dots.
    reply.resize (std::max (reply.size(), length), '.');
    reply.resize (length);
    return reply;
}
}   // namespace

//==============================================================================
TEST (DeviceFinderSearch, WithoutAStoredAddressTheBroadcastLinksTheUnit)
{
    // The unit is started before the instance, so it is already listening when the search begins.
    const auto unit = startUnit (unitIdentity (0, firstSerial));
    SearchingInstance instance;
    auto& data = *instance.link.data;
    // Cleared first so the check below proves the broadcast path itself leaves the flag false.
    data.SetDeviceCheckDone (false);

    EXPECT_EQ (instance.find(), 1);

    EXPECT_TRUE (logHas (finderLine (-4, "CheckAndLoad Result")));
    EXPECT_TRUE (logHas (finderLine (35, " Mit Broadcast Device gefunden ")));
    EXPECT_GE (unit->discoveryRequestsReceived(), 1);
    EXPECT_TRUE (data.GetDeviceFound());
    EXPECT_TRUE (data.GetMacRefreshRequest());
    EXPECT_FALSE (data.GetDeviceCheckDone()) << "only a link at the stored address marks the check done";
    EXPECT_EQ (data.GetSerial(), firstSerial);
    EXPECT_EQ (data.GetStatusPort(), 4100);
    EXPECT_EQ (data.GetDeviceIp(), "192.0.2.10");
    EXPECT_EQ (instance.link.client->GetIP(), "192.0.2.10");
    EXPECT_NE (settingsTextNamed ("IP").find ("192.0.2.10"), std::string::npos);
    EXPECT_NE (settingsTextNamed ("GuiSettings").find (firstSerial), std::string::npos);
    instance.expectEndReported();
    instance.expectNoDialogRequest();
}

TEST (DeviceFinderSearch, TheRightUnitAtTheStoredAddressIsLinkedWithoutABroadcast)
{
    // With and without an expected serial: the name alone suffices when none is known.
    for (const std::string& storedSerial : { std::string(), firstSerial })
    {
        // Run once with an empty stored serial and once with firstSerial. Both must link, and the
        // empty one takes the unit's serial.
        SCOPED_TRACE ("stored serial '" + storedSerial + "'");
        const auto unit = startUnit (unitIdentity (0, firstSerial));
        SearchingInstance instance;
        auto& data = *instance.link.data;
        instance.storeAddress ("192.0.2.10");
        data.SetSerial (storedSerial);
        data.SetDeviceCheckDone (false);

        EXPECT_EQ (instance.find(), 1);

        // No discovery request at all shows the stored address alone sufficed.
        EXPECT_EQ (unit->discoveryRequestsReceived(), 0);
        EXPECT_TRUE (logHas (finderLine (1, "CheckAndLoad Result")));
        EXPECT_TRUE (data.GetDeviceFound());
        EXPECT_TRUE (data.GetDeviceCheckDone());
        EXPECT_EQ (data.GetSerial(), firstSerial);
        EXPECT_EQ (data.GetStatusPort(), 4100);
        EXPECT_NE (settingsTextNamed ("GuiSettings").find (firstSerial), std::string::npos);
        instance.expectEndReported();
        instance.expectNoDialogRequest();
    }
}

TEST (DeviceFinderSearch, AStoredUnitWithAnotherSerialLeadsToTheOtherDeviceRequest)
{
    // Same address as stored, but serial VM00000002 against the stored VM00000001. The unit
    // answers the broadcast too, and since it is the only answer the single other-device request
    // follows.
    const auto unit = startUnit (unitIdentity (0, "VM00000002"));
    SearchingInstance instance;
    auto& data = *instance.link.data;
    instance.storeAddress ("192.0.2.10");
    data.SetSerial (firstSerial);

    // Result 1 does not mean linked: here it comes with a dialog request and no device found.
    EXPECT_EQ (instance.find(), 1);

    // Another serial is no fault of the unit: not logged, and the broadcast follows.
    EXPECT_FALSE (logHas (finderLineStart (121, "Could load a ip")));
    EXPECT_TRUE (logHas (finderLine (-1, "CheckAndLoad Result")));
    EXPECT_GE (unit->discoveryRequestsReceived(), 1);
    EXPECT_TRUE (data.GetShowOtherDeviceAlert());
    EXPECT_EQ (data.GetWrongSerialName (0), "VELMOR 01");
    EXPECT_EQ (data.GetDeviceIp(), "192.0.2.10");
    EXPECT_FALSE (data.GetDeviceFound());
    EXPECT_EQ (data.GetSerial(), firstSerial);
    instance.expectEndReported();
}

TEST (DeviceFinderSearch, TheFirstPassingAnswerIsLinkedAndLaterOnesAreNeverContacted)
{
    // Arrival order 12, 11, 10 (not the address order): the second answer holds the serial.
    std::vector<std::unique_ptr<SimulatedUnit>> units;
    for (int i = 0; i < 3; ++i)
    {
        units.push_back (startUnit (unitIdentity (i, "VM0000000" + std::to_string (i + 1))));
        units.back()->setAnswersDiscovery (false);
    }
    SearchingInstance instance;
    auto& data = *instance.link.data;
    data.SetSerial ("VM00000002");
    {
        // Trace: .12 carries VM00000003, a mismatch recorded as WrongSerialName (0). Then .11
        // matches the stored VM00000002 and is linked, so .10 is never reached.
        OrderedAnswers answers (
            { { "192.0.2.12", "VELMOR 03" }, { "192.0.2.11", "VELMOR 02" }, { "192.0.2.10", "VELMOR 01" } });
        EXPECT_EQ (instance.find(), 1);
    }

    // ASSERT because the index-based checks below depend on exactly three answers.
    ASSERT_EQ (instance.broadcast->GetAnswerCount(), 3);
    EXPECT_FALSE (units[2]->receivedRequests().empty()) << "the first answer is checked";
    EXPECT_TRUE (units[0]->receivedRequests().empty()) << "the third answer is never contacted";
    EXPECT_TRUE (data.GetDeviceFound());
    EXPECT_EQ (data.GetDeviceIp(), "192.0.2.11");
    EXPECT_EQ (instance.link.client->GetIP(), "192.0.2.11");
    EXPECT_EQ (data.GetSerial(), "VM00000002");
    EXPECT_EQ (data.GetWrongSerialName (0), "VELMOR 03");
    instance.expectEndReported();
    instance.expectNoDialogRequest();
}

TEST (DeviceFinderSearch, SeveralAnswersNoneRightRequestTheMatchingDialog)
{
    struct Case
    {
        const char* what;
        std::string storedSerial;
        Fault fault;
        bool otherDevices;   // else the chooser
    };
    const Case cases[] = {
        { "other serials", "VM00000009", Fault::none, true },
        { "no name, no serial stored", "", Fault::garbage, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Both units get the case's fault. Under garbage no name can be read, and with no stored
        // serial that leads to the chooser rather than the other-devices request.
        const auto first = startUnit (unitIdentity (0, "VM00000001"), c.fault);
        const auto second = startUnit (unitIdentity (1, "VM00000002"), c.fault);
        SearchingInstance instance;
        auto& data = *instance.link.data;
        data.SetSerial (c.storedSerial);

        EXPECT_EQ (instance.find(), 1);

        const auto& broadcast = *instance.broadcast;
        ASSERT_EQ (broadcast.GetAnswerCount(), 2);
        EXPECT_EQ (data.GetShowOtherDevicesAlert(), c.otherDevices);
        EXPECT_EQ (data.GetShowChooseDeviceAlert(), ! c.otherDevices);
        EXPECT_FALSE (data.GetShowOtherDeviceAlert());
        EXPECT_FALSE (data.GetDeviceFound());
        EXPECT_EQ (data.GetSerial(), c.storedSerial);
        // Answers are numbered from 1 in the device list but from 0 in the wrong-serial list, so
        // answer n is checked at WrongSerialName (n - 1).
        for (int answer = 1; answer <= 2; ++answer)
        {
            // Each answer's entries belong to that answer, whatever the arrival order.
            const auto expected = c.otherDevices ? broadcast.GetAnswerName (answer) : std::string();
            EXPECT_EQ (data.GetWrongSerialName (answer - 1), expected);
            EXPECT_EQ (data.GetDeviceListName (answer), expected);
        }
        // Nothing linked: the client points at the last answer tried, and none is stored.
        EXPECT_EQ (instance.link.client->GetIP(), broadcast.GetAnswerIp (2));
        EXPECT_EQ (settingsTextNamed ("IP"), "");
        EXPECT_EQ (data.GetDeviceIp(), "");
        instance.expectEndReported();
    }
}

TEST (DeviceFinderSearch, ASingleAnswerThatRefusesTheConnectionIsNeitherStoredNorLinked)
{
    const auto unit = startUnit (unitIdentity (3, firstSerial), Fault::refusing);
    SearchingInstance instance;
    auto& data = *instance.link.data;

    // -2 marks the refused connection, apart from -1 for no answer at all.
    EXPECT_EQ (instance.find(), -2);

    EXPECT_EQ (data.GetDeviceIp(), "");
    EXPECT_EQ (settingsTextNamed ("IP"), "");
    EXPECT_FALSE (data.GetDeviceFound());
    EXPECT_TRUE (unit->receivedRequests().empty());
    instance.expectEndReported();
    instance.expectNoDialogRequest();
}

// The stored unit is switched off; other units answer. The search tries them, asks about them
// or gives up, and the stored address stays, in the file and in GlobalData: the instance links
// its unit once it answers there, and the next session looks for it first. Only a link
// changes it.
TEST (DeviceFinderSearch, AUnitTheSearchOnlyTriesNeverReplacesTheStoredAddress)
{
    struct Case
    {
        const char* what;
        int otherUnits;
        Fault fault;
        int result;
        bool asked;
    };
    const Case cases[] = {
        { "one unit with another serial", 1, Fault::none, 1, true },
        { "two units with other serials", 2, Fault::none, 1, true },
        { "one unit that refuses", 1, Fault::refusing, -2, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto storedIdentity = unitIdentity (0, firstSerial);
        // Refusing plus silenced discovery makes the stored unit behave as switched off: its
        // address neither accepts nor answers.
        const auto stored = startUnit (storedIdentity, Fault::refusing);   // off: nothing listens
        stored->setAnswersDiscovery (false);
        std::vector<std::unique_ptr<SimulatedUnit>> others;
        for (int i = 1; i <= c.otherUnits; ++i)
            others.push_back (startUnit (unitIdentity (i, "VM0000000" + std::to_string (i + 1)), c.fault));
        SearchingInstance instance;
        auto& data = *instance.link.data;
        instance.storeAddress (storedIdentity.address);
        data.SetSerial (firstSerial);

        EXPECT_EQ (instance.find(), c.result);

        // Shows the other units were reached by the broadcast, so the kept address is not merely a
        // search that never ran.
        EXPECT_GE (others.front()->discoveryRequestsReceived(), 1);
        EXPECT_FALSE (data.GetDeviceFound());
        EXPECT_EQ (data.GetAskedAboutOtherUnits(), c.asked);
        // The file must hold exactly the stored address, not the address of any unit tried.
        EXPECT_EQ (settingsTextNamed ("IP"), storedIdentity.address);
        EXPECT_EQ (data.GetDeviceIp(), storedIdentity.address);
        EXPECT_EQ (data.GetSerial(), firstSerial);
        instance.expectEndReported();
    }
}

TEST (DeviceFinderSearch, NoAnswerEndsWithoutADevice)
{
    SearchingInstance instance;

    // With no unit and no stored address, the broadcast gets no answer and the result is -1.
    EXPECT_EQ (instance.find(), -1);

    EXPECT_FALSE (instance.link.data->GetDeviceFound());
    instance.expectEndReported();
    instance.expectNoDialogRequest();
}

TEST (DeviceFinderSearch, ASilentUnitHoldsTheSearchOnlyWithinTheClientsBounds)
{
    // Accepts connections and never answers: the stored address and the one answer each
    // cost one receive bound, and the unit is not linked.
    const auto unit = startUnit (unitIdentity (0, firstSerial), Fault::silent);
    SearchingInstance instance;
    instance.storeAddress ("192.0.2.10");
    const auto start = std::chrono::steady_clock::now();

    EXPECT_EQ (instance.find(), -1);

    // Bound: one receive timeout for the stored address, one for the single answer, the
    // broadcast's silence wait, and 4000 ms of slack.
    EXPECT_LT (millisecondsSince (start), 2 * TCPIP::receiveTimeoutMs + Broadcast::answerSilenceMs + 4000);
    EXPECT_FALSE (instance.link.data->GetDeviceFound());
    instance.expectEndReported();
    unit->stop();
}

TEST (DeviceFinderSearch, AQuitRequestEndsTheSearchAtOnce)
{
    const auto unit = startUnit (unitIdentity (0, firstSerial), Fault::silent);

    // At 0 ms the quit is set before the search starts. At 300 ms it arrives while the search
    // waits on the silent unit at the stored address.
    for (const int quitAfterMs : { 0, 300 })
    {
        SCOPED_TRACE (testing::Message() << "quit after " << quitAfterMs << " ms");
        unit->clearReceived();
        SearchingInstance instance;
        instance.storeAddress ("192.0.2.10");
        auto& data = *instance.link.data;
        // Set before find() as well, because the thread's 0 ms sleep alone would not guarantee the
        // flag is up before the search begins.
        if (quitAfterMs == 0)
            data.SetPleaseExit();
        std::thread quitter (
            [&]
            {
                std::this_thread::sleep_for (std::chrono::milliseconds (quitAfterMs));
                data.SetPleaseExit();
            });
        const auto start = std::chrono::steady_clock::now();

        // -99 is the quit result, whichever point the search had reached.
        EXPECT_EQ (instance.find(), -99);

        quitter.join();
        // The search must end within 1500 ms of the quit, not after a receive timeout.
        EXPECT_LT (millisecondsSince (start), quitAfterMs + 1500);
        EXPECT_EQ (unit->discoveryRequestsReceived(), 0);
        // Only a quit set in advance is guaranteed to stop the search before any request reaches
        // the unit, and to be logged with the ForceQuit1 line.
        if (quitAfterMs == 0)
        {
            EXPECT_TRUE (unit->receivedRequests().empty());
            EXPECT_TRUE (logHas (finderLine (0, "DeviceFinderForceQuit1")));
        }
        EXPECT_FALSE (data.GetDeviceFound());
        instance.expectEndReported();
    }
    unit->stop();
}

TEST (DeviceFinderSearch, AnInfoPageWithoutAPortLinksWithPortZero)
{
    auto identity = unitIdentity (0, firstSerial);
    // With status port 0 the unit's info page carries no port, so the search links anyway, with
    // port 0 and the 99999 warning line.
    identity.statusPort = 0;
    const auto unit = startUnit (identity);
    SearchingInstance instance;
    instance.storeAddress ("192.0.2.10");

    EXPECT_EQ (instance.find(), 1);

    EXPECT_TRUE (instance.link.data->GetDeviceFound());
    EXPECT_EQ (instance.link.data->GetStatusPort(), 0);
    EXPECT_TRUE (logHas (finderLine (99999, "ACHTUNG PORT NICHT GEFUNDEN")));
    instance.expectEndReported();
}

//==============================================================================
TEST (DeviceFinderChecks, TheDeviceInfoCheckOnExactReplies)
{
    struct Case
    {
        const char* what;
        std::string storedSerial;
        std::string reply;
        int expected;
        std::string logLine;
    };
    // 39 characters with both fields present, used for the length and serial-mismatch cases.
    const auto named = "dname: \"VELMOR 07\", {SNR: \"VM00000007\"}";
    // 199 characters fails on length and 200 passes, so 200 is the smallest length
    // CheckRightDevice accepts.
    const Case cases[] = {
        { "199 characters", "", dinfoReplyOfLength (named, 199), -1,
          finderLineStart (101, "Error in CheckRightDevice, length is 199 returned = HTTP/1.1 200 OK") },
        { "200 characters", "", dinfoReplyOfLength (named, 200), 1, "" },
        { "serial without the name", "VM00000007", dinfoReplyOfLength ("{SNR: \"VM00000007\"}", 200), -1, "" },
        { "name in lower case", "", dinfoReplyOfLength ("dname: \"velmor 07\"", 200), -1, "" },
        { "name and serial outside their fields", "VM00000007", dinfoReplyOfLength ("xxVELMORyyVM00000007zz", 200), 1,
          "" },
        { "right name, other serial", "VM00000001", dinfoReplyOfLength (named, 200), 2, "" },
        { "not found page", "", dinfoReplyOfLength ("Error 404 VELMOR", 300), -1,
          finderLine (101, "Error in CheckRightDevice, find 404") },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Answers each connection with the case's exact reply, but only after a request has been
        // read.
        ScriptedServer server ("192.0.2.20",
                               [&] (int connection)
                               {
                                   if (! readRequest (connection).empty())
                                       sendAll (connection, c.reply);
                               });
        ASSERT_TRUE (server.isListening());
        SearchingInstance instance;
        instance.link.data->SetSerial (c.storedSerial);
        instance.link.client->SetIP ("192.0.2.20");
        auto finder = instance.finder();

        // The argument 3 is the answer number. It appears below as index 2 of the wrong-serial
        // names, as in the search tests.
        EXPECT_EQ (finder.CheckRightDevice (3), c.expected);

        // Only result 2, right name with another serial, records the name.
        EXPECT_EQ (instance.link.data->GetWrongSerialName (2), c.expected == 2 ? "VELMOR 07" : "");
        if (! c.logLine.empty())
        {
            EXPECT_TRUE (logHas (c.logLine));
        }
    }
}

TEST (DeviceFinderChecks, AFailedSerialReadingKeepsTheStoredSerial)
{
    // The check passes, then the unit breaks off: the link stands and the serial stays.
    int dinfoRequests = 0;
    ScriptedServer server ("192.0.2.21",
                           [&] (int connection)
                           {
                               const auto request = readRequest (connection);
                               // The counter advances only for /dinfo requests, so the first gets
                               // a full reply. A later one gets nothing, since it also fails the
                               // /info test below, and the serial read sees length 0.
                               if (request.find ("GET /dinfo") == 0 && ++dinfoRequests == 1)
                                   sendAll (connection,
                                            dinfoReplyOfLength ("dname: \"VELMOR 01\", {SNR: \"VM00000001\"}", 300));
                               else if (request.find ("GET /info") == 0)
                                   sendAll (connection, "HTTP/1.1 200 OK\r\n\r\n{\"port\": 70000}");
                           });
    ASSERT_TRUE (server.isListening());
    SearchingInstance instance;
    auto& data = *instance.link.data;
    instance.storeAddress ("192.0.2.21");
    data.SetSerial (firstSerial);

    EXPECT_EQ (instance.find(), 1);

    EXPECT_TRUE (data.GetDeviceFound());
    // The link already made stands, and the failed serial read leaves the stored serial in
    // GlobalData and in GuiSettings.
    EXPECT_EQ (data.GetSerial(), firstSerial);
    EXPECT_NE (settingsTextNamed ("GuiSettings").find (firstSerial), std::string::npos);
    EXPECT_EQ (data.GetStatusPort(), 0) << "a port outside 1 to 65535 is no port";
    EXPECT_TRUE (logHas (finderLineStart (101, "Error in GetSerialFromDevice, length is 0 returned = ")));
    instance.expectEndReported();
}
