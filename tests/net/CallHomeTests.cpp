// The update check against a stand-in for the maker's web server in the private test network:
// the automatic check on a worker thread with its question on the message thread, the manual
// check's three outcomes, redirects, a server that stalls while the instance closes, and the
// manual check started from a window's menu while the server stays silent.
#include "NetTestSupport.h"
#include "TestDeadlines.h"
#include "UpdateCheckSupport.h"
#include "WindowTestSupport.h"

#include "core/ProductConstants.h"
#include "core/WorkerThreads.h"
#include "editor/MousePopUpMenue.h"
#include "editor/UpdateBoxes.h"
#include "link/CallHome.h"
#include "platform/UpdateRequest.h"
#include "sim/UpdateServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <thread>

using namespace NetTestSupport;
using namespace UpdateCheckSupport;

namespace
{
// The serial number's part and the product's version text, whatever the project's version is.
const std::string updatePath = "/Plugin/Windows/1234567/" + ProductConstants().GetVersion();
const std::string question = "Do you want to download the latest version of the plug-in?";
const std::string manualQuestion = "Do you want to download the latest version of the Plug-In?";

juce::Time december (int day)
{
    return juce::Time (2026, 11, day, 12, 0);
}

bool descriptionHas (const juce::AlertWindow& window, const std::string& text)
{
    return window.getDescription().contains (juce::String::fromUTF8 (text.c_str()));
}

class CallHomeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TestEnvironment::productFolder().getParentDirectory().getChildFile ("Fernwalde").deleteRecursively();
        std::string error;
        ASSERT_TRUE (server.start (error)) << error;
        server.setDefaultReply (UpdateServer::answering (200, UpdateServer::body (true, "/download/vellmorin")));
        data->SetSerial ("VEL1234567");
    }

    void TearDown() override { closeAllBoxes(); }

    std::shared_ptr<CallHome> check (juce::Time today = december (13))
    {
        return std::make_shared<CallHome> (data.get(), &constants, UpdateBoxes::Create(),
                                           CallHome::Options { server.baseAddress(), [today] { return today; } });
    }

    // The automatic check as the editor runs it: on a worker that shares the object.
    std::thread onWorker (std::shared_ptr<CallHome> home)
    {
        return std::thread ([home] { home->calling(); });
    }

    // Runs the automatic check to its end while the message thread goes on.
    void runAutomatic (juce::Time today = december (13))
    {
        auto worker = onWorker (check (today));
        std::atomic<bool> finished { false };
        std::thread joiner (
            [&]
            {
                worker.join();
                finished = true;
            });
        EXPECT_TRUE (pumpUntil ([&] { return finished.load(); }, 15000));
        joiner.join();
        pump (50);   // a question posted at the end is on screen now
    }

    const ScopedXErrorsIgnored xErrors;
    const RecordingLauncher launcher;
    ProductConstants constants;
    std::shared_ptr<GlobalData> data =
        std::make_shared<GlobalData> (&constants, SafeAndLoad::GuiSettingsWriter (&constants));
    UpdateServer server;
};
}   // namespace

TEST_F (CallHomeTest, AutomaticCheckAsksOnceADayAndOpensThePageOnOk)
{
    runAutomatic();
    EXPECT_FALSE (data->GetUpdateCheckRunning());   // the worker never waits for the answer

    auto* box = findAlertWindow();
    ASSERT_NE (box, nullptr);
    EXPECT_EQ (box->getName(), "Plug-in update available");
    EXPECT_EQ (box->getAlertType(), juce::MessageBoxIconType::QuestionIcon);
    EXPECT_TRUE (descriptionHas (*box, question)) << box->getDescription();
    EXPECT_EQ (buttonTexts (*box), (std::vector<std::string> { "OK", "Cancel" }));
    EXPECT_TRUE (launcher.targets().empty());

    ASSERT_TRUE (answer (*box, "OK"));
    EXPECT_EQ (launcher.targets(), std::vector<std::string> { server.baseAddress() + "/download/vellmorin" });
    EXPECT_TRUE (logHas ("0:::Delete Choose Device and v3:::CallHome.cpp"));
    EXPECT_TRUE (logHas ("0:::Delete Choose Device and v3 done:::CallHome.cpp"));

    ASSERT_EQ (server.requests().size(), 1u);
    EXPECT_EQ (server.requests()[0].method, "GET");
    EXPECT_EQ (server.requests()[0].path, updatePath);

    // The same day: no request, no question.
    runAutomatic();
    EXPECT_EQ (findAlertWindow(), nullptr);
    EXPECT_EQ (server.requests().size(), 1u);

    // The next day asks again; "Cancel" opens nothing.
    runAutomatic (december (14));
    EXPECT_EQ (server.requests().size(), 2u);
    box = findAlertWindow();
    ASSERT_NE (box, nullptr);
    ASSERT_TRUE (answer (*box, "Cancel"));
    EXPECT_EQ (launcher.targets().size(), 1u);
    EXPECT_EQ (linesInLog ("Delete Choose Device and v3 done"), 2);
}

// The day counts as checked also without a serial: a serial learnt later that day waits.
TEST_F (CallHomeTest, AutomaticCheckWithoutASerialSendsNothing)
{
    for (const auto* serial : { "", "VE", "VEL", "Error" })
    {
        SCOPED_TRACE (serial);
        TestEnvironment::productFolder().getParentDirectory().getChildFile ("Fernwalde").deleteRecursively();
        data->SetSerial (serial);
        runAutomatic();
        EXPECT_EQ (CoreTestSupport::readBytes (TestEnvironment::productFolder().getParentDirectory().getChildFile (
                       "Fernwalde/UpdateSettings.ini")),
                   "346:::126");
    }

    data->SetSerial ("VEL1234567");
    runAutomatic();
    EXPECT_TRUE (server.requests().empty());
    EXPECT_EQ (findAlertWindow(), nullptr);
}

TEST_F (CallHomeTest, AutomaticCheckShowsNothingWithoutAUsableUpdate)
{
    struct Case
    {
        const char* name;
        UpdateServer::Reply reply;
    };
    const Case cases[] = {
        { "latest version", UpdateServer::answering (200, UpdateServer::body (false, "/download/vellmorin")) },
        { "404 in the link", UpdateServer::answering (200, UpdateServer::body (true, "/download/404")) },
        { "error page", UpdateServer::answering (404, "<html>404 Not Found</html>") },
        { "server error", UpdateServer::answering (500, UpdateServer::body (true, "/download/vellmorin")) },
        { "no members", UpdateServer::answering (200, "{\"update\":true}") },
        { "a quote", UpdateServer::answering (200, UpdateServer::body (true, "/dl\" --new-window \"/x")) },
        { "command substitution", UpdateServer::answering (200, UpdateServer::body (true, "/dl$(touch /tmp/owned)")) },
        { "backtick", UpdateServer::answering (200, UpdateServer::body (true, "/dl`touch /tmp/owned`")) },
        { "another host", UpdateServer::answering (200, UpdateServer::body (true, "https://elsewhere.example/dl")) },
    };

    int day = 1;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        server.setDefaultReply (c.reply);
        const auto before = server.requests().size();
        runAutomatic (december (day++));
        EXPECT_EQ (server.requests().size(), before + 1);
        EXPECT_EQ (findAlertWindow(), nullptr);
    }
    EXPECT_TRUE (launcher.targets().empty());
}

TEST_F (CallHomeTest, ManualCheckTellsTheOutcome)
{
    using Icon = juce::MessageBoxIconType;
    struct Case
    {
        const char* name;
        UpdateServer::Reply reply;
        std::string title, text;
        Icon icon;
        std::vector<std::string> buttons;
        std::string linkStored;
    };
    // clang-format off
    const Case cases[] = {
        { "update", UpdateServer::answering (200, UpdateServer::body (true, "/download/v2")),
          "Plug-In update available", manualQuestion, Icon::NoIcon, { "Download", "Cancel" }, "/download/v2" },
        { "latest version", UpdateServer::answering (200, UpdateServer::body (false, "/download/v1")),
          "Perfect", "you are on the latest version", Icon::InfoIcon, { "OK" }, "/download/v1" },
        { "404 in the reply", UpdateServer::answering (200, UpdateServer::body (true, "/download/404")),
          "Server is unavailable", "Please check your internet connection", Icon::InfoIcon, { "OK" }, "/download/v1" },
        { "server error", UpdateServer::answering (500, UpdateServer::body (false, "/download/v3")),
          "Server is unavailable", "Please check your internet connection", Icon::InfoIcon, { "OK" }, "/download/v1" },
        { "no members", UpdateServer::answering (200, "{\"update\":false}"),
          "Server is unavailable", "Please check your internet connection", Icon::InfoIcon, { "OK" }, "/download/v1" },
    };
    // clang-format on

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        server.setDefaultReply (c.reply);
        EXPECT_EQ (check()->ManuelUpdate(), 1);
        EXPECT_FALSE (data->GetUpdateCheckRunning());
        EXPECT_EQ (server.requests().back().method, "POST");
        EXPECT_EQ (server.requests().back().path, updatePath);

        ASSERT_TRUE (pumpUntil ([] { return findAlertWindow() != nullptr; }));
        auto* box = findAlertWindow();
        EXPECT_EQ (box->getName().toStdString(), c.title);
        EXPECT_TRUE (descriptionHas (*box, c.text)) << box->getDescription();
        EXPECT_EQ (box->getAlertType(), c.icon);
        EXPECT_EQ (buttonTexts (*box), c.buttons);
        EXPECT_EQ (CallHome::GetDownloadLink(), c.linkStored);
        closeAllBoxes();
    }
    EXPECT_TRUE (launcher.targets().empty());
}

// Two questions open at once: "Download" opens the link of the reply that came last.
TEST_F (CallHomeTest, DownloadOpensTheLinkOfTheLastReply)
{
    server.setDefaultReply (UpdateServer::answering (200, UpdateServer::body (true, "/download/first")));
    check()->ManuelUpdate();
    ASSERT_TRUE (pumpUntil ([] { return findAlertWindow() != nullptr; }));
    auto* first = findAlertWindow();

    server.setDefaultReply (UpdateServer::answering (200, UpdateServer::body (true, "/download/second")));
    check()->ManuelUpdate();
    ASSERT_TRUE (pumpUntil (
        [first]
        {
            auto& desktop = juce::Desktop::getInstance();
            for (int i = 0; i < desktop.getNumComponents(); ++i)
                if (auto* box = dynamic_cast<juce::AlertWindow*> (desktop.getComponent (i));
                    box != nullptr && box != first)
                    return true;
            return false;
        }));

    ASSERT_TRUE (click (*first, "Download"));
    ASSERT_TRUE (pumpUntil ([this] { return ! launcher.targets().empty(); }));
    EXPECT_EQ (launcher.targets(), std::vector<std::string> { server.baseAddress() + "/download/second" });
}

TEST_F (CallHomeTest, NoReplyShowsNothing)
{
    // On the test network, but nothing listens there: the connection is refused at once.
    const CallHome::Options nobody { "http://192.0.2.31", [] { return december (13); } };
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ (CallHome (data.get(), &constants, UpdateBoxes::Create(), nobody).ManuelUpdate(), 1);
    CallHome (data.get(), &constants, UpdateBoxes::Create(), nobody).calling();
    pump (100);
    EXPECT_EQ (findAlertWindow(), nullptr);
    EXPECT_LT (millisecondsSince (start), 5000);
}

TEST_F (CallHomeTest, RedirectsAreFollowed)
{
    server.setReply (updatePath, UpdateServer::redirectingTo ("/moved"));
    server.setReply ("/moved", UpdateServer::answering (200, UpdateServer::body (true, "/download/moved")));

    runAutomatic();
    auto* box = findAlertWindow();
    ASSERT_NE (box, nullptr);
    ASSERT_TRUE (answer (*box, "OK"));
    EXPECT_EQ (launcher.targets(), std::vector<std::string> { server.baseAddress() + "/download/moved" });

    check()->ManuelUpdate();
    ASSERT_TRUE (pumpUntil ([] { return findAlertWindow() != nullptr; }));
    EXPECT_EQ (findAlertWindow()->getName(), "Plug-In update available");

    const auto requests = server.requests();
    ASSERT_EQ (requests.size(), 4u);
    EXPECT_EQ (requests[1].method + " " + requests[1].path, "GET /moved");
    EXPECT_EQ (requests[3].method + " " + requests[3].path, "POST /moved");
}

// The instance closes while the server holds the request: the quit request ends the check
// at once, the worker still owning the object after its owner let go of it.
TEST_F (CallHomeTest, AStalledServerNeverHoldsTheClose)
{
    server.setDefaultReply (UpdateServer::stalling());

    for (const bool byQuitRequest : { false, true })
    {
        SCOPED_TRACE (byQuitRequest ? "quit request" : "cancel");
        TestEnvironment::productFolder().getParentDirectory().getChildFile ("Fernwalde").deleteRecursively();
        auto home = check();
        auto worker = onWorker (home);
        ASSERT_TRUE (pumpUntil ([&] { return server.requests().size() == (byQuitRequest ? 2u : 1u); }));
        pump (200);
        EXPECT_TRUE (data->GetUpdateCheckRunning());

        const auto start = std::chrono::steady_clock::now();
        if (byQuitRequest)
            data->SetPleaseExit();
        else
            home->Cancel();
        home.reset();
        worker.join();

        EXPECT_LT (millisecondsSince (start), 1000);
        EXPECT_FALSE (data->GetUpdateCheckRunning());
    }
    pump (100);
    EXPECT_EQ (findAlertWindow(), nullptr);
}

TEST_F (CallHomeTest, TheRequestHasATimeOut)
{
    server.setDefaultReply (UpdateServer::stalling());
    const auto start = std::chrono::steady_clock::now();
    const auto reply =
        UpdateRequest::Send (server.baseAddress() + updatePath, UpdateRequest::Method::get, nullptr, 500);
    EXPECT_FALSE (reply.replied);
    EXPECT_LT (millisecondsSince (start), 5000);
}

namespace
{
// While the server stays silent the message loop must go on: a check that held the thread
// would hold it for the whole silence, up to the request's time-out. The bound is a quarter of
// the silence, so a busy machine's late turn passes and a held thread never does; how long a
// turn really takes (a few milliseconds) is recorded with the test's result as a figure.
int silenceMs()
{
    return TestDeadlines::scaled (1000);
}

double longestHoldMs()
{
    return silenceMs() / 4.0;
}

// How long the calling thread has waited for a processor, by the scheduler's own account (0
// where the system keeps none): on a busy machine the thread waits for its turn without
// anything of the plug-in holding it.
double millisecondsWaitedForAProcessor()
{
    std::ifstream stats ("/proc/thread-self/schedstat");
    unsigned long long runningNs = 0, waitingNs = 0;
    if (! (stats >> runningNs >> waitingNs))
        return 0.0;
    return (double) waitingNs / 1.0e6;
}

// Turns the message loop until the condition holds or the limit passes. An idle turn takes a
// millisecond or two, so the longest turn, less the time the thread waited for a processor,
// is the longest the message thread was held.
struct LoopTurns
{
    bool met = false;
    double longestMs = 0.0;
};

LoopTurns turnLoopUntil (const std::function<bool()>& condition, int limitMs)
{
    LoopTurns turns;
    const auto deadline = juce::Time::getMillisecondCounterHiRes() + limitMs;
    while (! (turns.met = condition()) && juce::Time::getMillisecondCounterHiRes() < deadline)
    {
        const auto start = juce::Time::getMillisecondCounterHiRes();
        const auto waitedBefore = millisecondsWaitedForAProcessor();
        pump (1);
        const auto waited = millisecondsWaitedForAProcessor() - waitedBefore;
        const auto held = juce::Time::getMillisecondCounterHiRes() - start - waited;
        turns.longestMs = std::max (turns.longestMs, held);
    }
    return turns;
}

// Waits with the message loop standing still: what a worker posts meanwhile stays queued.
bool waitWithoutMessages (const std::function<bool()>& condition, int limitMs)
{
    const auto deadline = juce::Time::getMillisecondCounterHiRes() + limitMs;
    while (! condition())
    {
        if (juce::Time::getMillisecondCounterHiRes() >= deadline)
            return false;
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    }
    return true;
}

// Returns once every message posted before the call has been handled.
bool settle()
{
    auto reached = std::make_shared<std::atomic<bool>> (false);
    juce::MessageManager::callAsync ([reached] { *reached = true; });
    return pumpUntil ([reached] { return reached->load(); });
}

int alertWindowCount()
{
    int count = 0;
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (dynamic_cast<juce::AlertWindow*> (desktop.getComponent (i)) != nullptr)
            ++count;
    return count;
}

// "Search for update" in an instance's menu, asking the server's stand-in; the instance's
// own daily check finds today stamped and asks nothing. The menu is the window's, or one
// made as the window makes it, for an instance without a window or for the instance's shared
// data and a pool of workers alone: then nothing but the check turns the message loop, which
// under the sanitizers a window's or a processor's own work would hold longer than the check
// itself may.
class ManualUpdateCheckTest : public CallHomeTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE (CallHomeTest::SetUp());
        TestEnvironment::clearProductFolder();
        const auto now = juce::Time::getCurrentTime();
        const auto stamp = TestEnvironment::productFolder()
                               .getParentDirectory()
                               .getChildFile ("Fernwalde")
                               .getChildFile ("UpdateSettings.ini");
        ASSERT_TRUE (stamp.getParentDirectory().createDirectory());
        ASSERT_TRUE (
            stamp.replaceWithText (juce::String (now.getDayOfYear()) + ":::" + juce::String (now.getYear() - 1900)));
    }

    void TearDown() override
    {
        server.release();
        closeInstance();
        CallHomeTest::TearDown();
    }

    void openWindow()
    {
        ASSERT_NO_FATAL_FAILURE (window.open());
        prepare (window.menu(), window.processor->SharedLinkObjects().globalData);
    }

    void openMenuWithoutWindow()
    {
        window.processor = std::make_unique<VellmorinProcessor>();
        const auto link = window.processor->SharedLinkObjects();
        const DeviceDialogs::Instance instance { link.globalData, link.tcpip, link.constants };
        menuAlone = std::make_unique<MousePopUpMenue> (instance,
                                                       [processor = window.processor.get()] (std::function<void()> body)
                                                       { return processor->StartWorker (std::move (body)); });
        prepare (*menuAlone, link.globalData);
    }

    void openMenuOnSharedDataAlone()
    {
        const DeviceDialogs::Instance instance { bare.data, bare.client, bare.constants };
        menuAlone = std::make_unique<MousePopUpMenue> (instance, [this] (std::function<void()> body)
                                                       { return bareWorkers.start (std::move (body)); });
        prepare (*menuAlone, bare.data);
    }

    void prepare (MousePopUpMenue& menuToAsk, std::shared_ptr<GlobalData> shared)
    {
        instanceData = std::move (shared);
        instanceData->SetSerial ("VEL1234567");
        menuToAsk.SetUpdateServer (server.baseAddress());
    }

    // As an instance closes: its window first.
    void closeInstance()
    {
        menuAlone.reset();
        window.close();
        bare.data->SetPleaseExit();
        bareWorkers.close (deadlineIn (WorkerThreads::closeBoundMs), constants.GetProductName());
    }

    MousePopUpMenue& menu() const { return menuAlone != nullptr ? *menuAlone : window.menu(); }

    // The choice as the menu's timer carries it out: a message of its own.
    void chooseSearchForUpdate()
    {
        juce::MessageManager::callAsync (
            [target = juce::WeakReference<MousePopUpMenue> (&menu())]
            {
                if (auto* chosenIn = target.get())
                    chosenIn->HandleChoice (MousePopUpMenue::searchForUpdateId);
            });
    }

    // The menu's check and the instance's daily one have both ended.
    bool noCheckRunning() const { return ! menu().IsUpdateCheckRunning() && ! instanceData->GetUpdateCheckRunning(); }

    NetTestSupport::Link bare;
    WorkerThreads bareWorkers;
    WindowTestSupport::WindowedInstance window;
    std::unique_ptr<MousePopUpMenue> menuAlone;   // goes before its instance
    std::shared_ptr<GlobalData> instanceData;
};
}   // namespace

// With the server silent the menu returns at once and the message loop goes on; the box the
// answer calls for comes once the server answers, and a second choice meanwhile starts no
// second check.
TEST_F (ManualUpdateCheckTest, TheMessageThreadGoesOnWhileTheServerIsSilent)
{
    struct Case
    {
        const char* name;
        UpdateServer::Reply reply;
        std::string title;
        std::vector<std::string> buttons;
    };
    const Case cases[] = {
        { "update",
          UpdateServer::answering (200, UpdateServer::body (true, "/download/v2")),
          "Plug-In update available",
          { "Download", "Cancel" } },
        { "latest version",
          UpdateServer::answering (200, UpdateServer::body (false, "/download/v1")),
          "Perfect",
          { "OK" } },
        { "error page",
          UpdateServer::answering (404, "<html>404 Not Found</html>"),
          "Server is unavailable",
          { "OK" } },
    };
    ASSERT_NO_FATAL_FAILURE (openMenuOnSharedDataAlone());

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        server.setDefaultReply (c.reply);
        server.hold();
        const auto before = server.requests().size();

        chooseSearchForUpdate();
        const auto asking = turnLoopUntil ([&] { return server.requests().size() > before; }, 15000);
        ASSERT_TRUE (asking.met) << "the check sent nothing";
        chooseSearchForUpdate();
        const auto start = juce::Time::getMillisecondCounterHiRes();
        const auto waiting = turnLoopUntil (
            [&] { return juce::Time::getMillisecondCounterHiRes() - start >= silenceMs(); }, 15000 + silenceMs());
        const auto longest = std::max (asking.longestMs, waiting.longestMs);
        RecordProperty (std::string ("longestTurnMs ") + c.name, juce::String (longest, 1).toStdString());
        EXPECT_LT (longest, longestHoldMs()) << "the message thread was held while the server was silent";
        EXPECT_TRUE (menu().IsUpdateCheckRunning());
        EXPECT_EQ (findAlertWindow(), nullptr);

        server.release();
        ASSERT_TRUE (pumpUntil ([] { return findAlertWindow() != nullptr; }, 5000));
        ASSERT_TRUE (pumpUntil ([this] { return noCheckRunning(); }, 5000));
        ASSERT_TRUE (settle());
        EXPECT_EQ (server.requests().size(), before + 1) << "a second check started while the first waited";
        EXPECT_EQ (alertWindowCount(), 1);
        auto* box = findAlertWindow();
        EXPECT_EQ (box->getName().toStdString(), c.title);
        EXPECT_EQ (buttonTexts (*box), c.buttons);
        closeAllBoxes();
    }
}

// A window or an instance closed while the check waits, or while its answer is on its way to
// the message thread, closes at once and shows nothing; a closed window's request ends.
TEST_F (ManualUpdateCheckTest, AClosedWindowOrInstanceDropsTheAnswer)
{
    struct Case
    {
        const char* name;
        bool wholeInstance;
        bool answered;
    };
    const Case cases[] = {
        { "window, server silent", false, false },
        { "window, answer posted", false, true },
        { "instance, server silent", true, false },
        { "instance, answer posted", true, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // An instance's close waits for its window's pictures: closed with a window, it would
        // take as long as they decode under the sanitizers.
        if (c.wholeInstance)
        {
            ASSERT_NO_FATAL_FAILURE (openMenuWithoutWindow());
        }
        else
        {
            ASSERT_NO_FATAL_FAILURE (openWindow());
        }
        server.setDefaultReply (UpdateServer::answering (200, UpdateServer::body (true, "/download/v2")));
        server.hold();
        const auto before = server.requests().size();

        chooseSearchForUpdate();
        ASSERT_TRUE (pumpUntil ([&] { return server.requests().size() > before; }, 15000));
        ASSERT_TRUE (menu().IsUpdateCheckRunning()) << "the check must still wait when the window closes";
        if (c.answered)
        {
            server.release();
            ASSERT_TRUE (waitWithoutMessages ([this] { return ! menu().IsUpdateCheckRunning(); }, 5000));
        }

        const auto start = juce::Time::getMillisecondCounterHiRes();
        if (c.wholeInstance)
        {
            closeInstance();
            EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - start, (double) UpdateRequest::timeoutMs)
                << "a close held by the check lasts the request's whole time-out";
        }
        else
        {
            window.editor.reset();
            EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - start, 1000.0);
        }

        EXPECT_TRUE (pumpUntil ([&] { return ! instanceData->GetUpdateCheckRunning(); }, 5000))
            << "the check outlived its window";
        server.release();
        ASSERT_TRUE (settle());
        EXPECT_EQ (findAlertWindow(), nullptr);
        EXPECT_EQ (server.requests().size(), before + 1);
        window.close();
    }
    EXPECT_TRUE (launcher.targets().empty());
}
