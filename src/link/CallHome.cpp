#include "CallHome.h"

#include "UpdateReply.h"
#include "core/GlobalData.h"
#include "core/Log.h"
#include "core/ProductConstants.h"
#include "core/StringConversion.h"
#include "platform/PlatformFolders.h"
#include "platform/ProgramLauncher.h"
#include "platform/UpdateRequest.h"

#include <juce_events/juce_events.h>

#include <map>
#include <mutex>

namespace
{
constexpr int done = 1;
constexpr int stampIsAFolder = 0;
constexpr int stampEmpty = -5;
constexpr int stampMissing = -10;
constexpr int noAccess = -1;
constexpr int createFailed = -2;
constexpr const char* stampFileName = "UpdateSettings.ini";
constexpr const char* stampSeparator = ":::";

const char* const noAccessToMakerFolder = "No access rights for creating the company folder in the AppData folder";
const char* const noAccessToUpdateFolder = "No access rights for creating the device folder in the AppData folder";
const char* const makerFolderFailed = "Error on create the company folder in AppData folder";
const char* const updateFolderFailed = "Error on create the device folder in AppData folder";

// Shared by every instance of the module, like the framework's own statics; read and written
// on the message thread, locked all the same because a host may open windows elsewhere.
std::mutex downloadLinkLock;
std::string& downloadLink()
{
    static std::string link;
    return link;
}

juce::String fromUtf8 (const std::string& text)
{
    return juce::String::fromUTF8 (text.data(), (int) text.size());
}

// The manual and the automatic check may overlap on one instance; the instance's running
// flag stays set until the last of them has ended.
class RunningMark
{
public:
    explicit RunningMark (GlobalData* globalDataToMark) : globalData (globalDataToMark)
    {
        if (globalData == nullptr)
            return;
        const std::lock_guard<std::mutex> lock (countLock());
        ++counts()[globalData];
        globalData->SetUpdateCheckRunning (true);
    }

    ~RunningMark()
    {
        if (globalData == nullptr)
            return;
        const std::lock_guard<std::mutex> lock (countLock());
        auto& count = counts()[globalData];
        if (--count > 0)
            return;
        counts().erase (globalData);
        globalData->SetUpdateCheckRunning (false);
    }

    RunningMark (const RunningMark&) = delete;
    RunningMark& operator= (const RunningMark&) = delete;

private:
    static std::mutex& countLock()
    {
        static std::mutex lock;
        return lock;
    }
    static std::map<const GlobalData*, int>& counts()
    {
        static std::map<const GlobalData*, int> running;
        return running;
    }

    GlobalData* const globalData;
};

std::string readWhole (const juce::File& file)
{
    juce::FileInputStream in (file);
    if (! in.openedOk())
        return {};
    std::string bytes;
    char buffer[256];
    for (int read = in.read (buffer, sizeof (buffer)); read > 0 && bytes.size() < 4096;
         read = in.read (buffer, sizeof (buffer)))
        bytes.append (buffer, (size_t) read);
    return bytes;
}

std::string pageAddress (const std::string& serverAddress, const std::string& link)
{
    return UpdateReply::IsAcceptableLink (link) ? serverAddress + link : std::string();
}

void logAnswered (const std::string& product)
{
    writeLog (0, "Delete Choose Device and v3", __FILE__, __LINE__, product);
    writeLog (0, "Delete Choose Device and v3 done", __FILE__, __LINE__, product);
}

// Asked on the message thread; the worker does not wait for the answer. The answer holds the
// page's address and the product name by value: it may come after the instance is gone.
void askAboutUpdate (std::shared_ptr<UpdateQuestion> question, const std::string& page, const std::string& product)
{
    juce::MessageManager::callAsync (
        [question = std::move (question), page, product]
        {
            question->AskAboutDailyUpdate (
                [page, product] (bool download)
                {
                    if (download)
                        ProgramLauncher::Open (page);
                    logAnswered (product);
                });
        });
}

// What a manual check's reply comes to, carried by value to the message thread.
struct ManualOutcome
{
    enum class Box
    {
        serverUnavailable,
        latestVersion,
        updateAvailable
    };
    Box box = Box::serverUnavailable;
    std::string link;
};

ManualOutcome manualOutcomeOf (const UpdateRequest::Result& reply)
{
    const auto reading = UpdateReply::Read (reply.body);
    if (! reply.succeeded())
        return {};
    if (reading.kind == UpdateReply::Kind::updateAvailable)
        return { ManualOutcome::Box::updateAvailable, reading.link };
    if (reading.kind == UpdateReply::Kind::latestVersion)
        return { ManualOutcome::Box::latestVersion, reading.link };
    return {};
}

// Message thread. The link is stored with the box, so that a dropped answer changes nothing.
void showManualOutcome (UpdateQuestion& question, const ManualOutcome& outcome, const std::string& serverAddress)
{
    if (outcome.box == ManualOutcome::Box::serverUnavailable)
    {
        question.TellServerUnavailable();
        return;
    }

    {
        const std::lock_guard<std::mutex> lock (downloadLinkLock);
        downloadLink() = outcome.link;
    }

    if (outcome.box == ManualOutcome::Box::updateAvailable)
        question.AskAboutManualUpdate (CallHome::ManuelUpdate_AlertWindowResultWorker { serverAddress });
    else
        question.TellLatestVersion();
}
}   // namespace

CallHome::CallHome (GlobalData* globalDataToUse, const ProductConstants* constants,
                    std::shared_ptr<UpdateQuestion> questionToAsk, Options options)
    : globalData (globalDataToUse),
      globalSettings (constants),
      question (std::move (questionToAsk)),
      serverAddress (! options.serverAddress.empty() || constants == nullptr
                         ? options.serverAddress
                         : "https://" + constants->GetUpdateServerHost()),
      clock (options.clock != nullptr ? std::move (options.clock) : [] { return juce::Time::getCurrentTime(); })
{
}

bool CallHome::StopRequested() const
{
    return cancelled.load() || (globalData != nullptr && globalData->GetPleaseExit());
}

//==============================================================================
void CallHome::calling()
{
    const RunningMark running (globalData);
    if (globalData == nullptr || globalSettings == nullptr || ! IsCheckDue())
        return;

    const auto path = UpdateReply::RequestPath (globalData->GetSerial(), globalSettings->GetVersion());
    if (! path || StopRequested())
        return;

    const auto reply =
        UpdateRequest::Send (serverAddress + *path, UpdateRequest::Method::get, [this] { return StopRequested(); });
    if (! reply.succeeded() || StopRequested())
        return;

    const auto reading = UpdateReply::Read (reply.body);
    if (reading.kind == UpdateReply::Kind::updateAvailable && question != nullptr)
        askAboutUpdate (question, pageAddress (serverAddress, reading.link), globalSettings->GetProductName());
}

int CallHome::ManuelUpdate (std::function<bool()> answerWanted)
{
    const RunningMark running (globalData);
    if (globalData == nullptr || globalSettings == nullptr)
        return 1;

    // Without a serial part there is nothing to ask the server about.
    const auto path = UpdateReply::RequestPath (globalData->GetSerial(), globalSettings->GetVersion());
    if (! path)
        return 1;

    const auto reply =
        UpdateRequest::Send (serverAddress + *path, UpdateRequest::Method::post, [this] { return StopRequested(); });
    if (! reply.replied || StopRequested() || question == nullptr)
        return 1;

    juce::MessageManager::callAsync (
        [asked = question, outcome = manualOutcomeOf (reply), server = serverAddress, wanted = std::move (answerWanted)]
        {
            if (wanted == nullptr || wanted())
                showManualOutcome (*asked, outcome, server);
        });
    return 1;
}

std::string CallHome::GetDownloadLink()
{
    const std::lock_guard<std::mutex> lock (downloadLinkLock);
    return downloadLink();
}

void CallHome::ManuelUpdate_AlertWindowResultWorker::operator() (bool download) const
{
    if (download)
        ProgramLauncher::Open (pageAddress (serverAddress, GetDownloadLink()));
}

//==============================================================================
bool CallHome::IsCheckDue()
{
    const auto now = clock();
    todayDay = now.getDayOfYear();
    todayYear = now.getYear() - 1900;

    // A stamp from a later year (a clock set back) counts by its day alone and is replaced by
    // the first check, so it cannot hold the checks off for years.
    if (LoadFile() != done || todayYear > storedYear || todayDay > storedDay)
    {
        WriteTodaysStamp();
        return true;
    }
    return false;
}

void CallHome::WriteTodaysStamp()
{
    SafeFile (IntToString (todayDay) + stampSeparator + IntToString (todayYear));
}

int CallHome::LoadFile()
{
    int result = done;
    const auto folder = ResolveFolder (Operation::load, result);
    if (folder == juce::File())
        return result;

    const auto file = folder.getChildFile (stampFileName);
    if (file.isDirectory())
        return stampIsAFolder;
    if (! file.existsAsFile())
        return stampMissing;

    const auto text = readWhole (file);
    if (text.empty())
        return stampEmpty;

    const auto separator = text.find (stampSeparator);
    if (separator == std::string::npos)
        return stampMissing;

    storedDay = StringToInt (text.substr (0, separator));
    storedYear = StringToInt (text.substr (separator + 3));
    return done;
}

int CallHome::SafeFile (const std::string& text)
{
    int result = done;
    const auto folder = ResolveFolder (Operation::save, result);
    if (folder == juce::File())
        return result;

    // Instances of every format share the file without a lock: a reader must never meet half
    // a stamp.
    PlatformFolders::writeThroughTemporary (folder.getChildFile (stampFileName), text.data(), text.size(), true);
    return done;
}

// The update folder, made when missing; an invalid File with the result when it cannot be
// used, or with 1 when the local application data folder is unknown (nothing to read or write).
juce::File CallHome::ResolveFolder (Operation operation, int& result) const
{
    result = done;
    const auto appData = PlatformFolders::getLocalAppDataFolder();
    if (appData == juce::File() || globalSettings == nullptr)
        return {};

    const bool loading = operation == Operation::load;
    const auto makerFolder = appData.getChildFile (fromUtf8 (globalSettings->GetMakerName()));
    if (const int made = EnsureFolder (
            makerFolder, { loading ? 101 : 111, noAccessToMakerFolder, loading ? 103 : 114, makerFolderFailed });
        made != done)
    {
        result = made == noAccess ? -1 : -3;
        return {};
    }

    const auto updateFolder = makerFolder.getChildFile (fromUtf8 (globalSettings->GetUpdateFolderName()));
    if (const int made = EnsureFolder (
            updateFolder, { loading ? 102 : 112, noAccessToUpdateFolder, loading ? 104 : 115, updateFolderFailed });
        made != done)
    {
        result = made == noAccess ? -2 : -4;
        return {};
    }
    return updateFolder;
}

// 1 when the folder is there; noAccess or createFailed (both logged) when it cannot be made.
int CallHome::EnsureFolder (const juce::File& folder, const FolderLogLines& lines) const
{
    if (folder.isDirectory())
        return done;

    const auto product = globalSettings->GetProductName();
    if (! folder.exists() && ! folder.getParentDirectory().hasWriteAccess())
    {
        writeLog (lines.noAccessCode, lines.noAccessText, __FILE__, __LINE__, product);
        return noAccess;
    }

    // A regular file of that name can never become the folder.
    if (folder.exists() || folder.createDirectory().failed() || ! folder.isDirectory())
    {
        writeLog (lines.createFailedCode, lines.createFailedText, __FILE__, __LINE__, product);
        return createFailed;
    }
    return done;
}
