#include "Log.h"

#include "StringConversion.h"
#include "platform/PlatformFolders.h"

#include <cstdio>
#include <mutex>

namespace
{
constexpr int lowestWrittenCode = -50;
constexpr const char* makerFolderName = "Kandrossa";

// The name is fixed by the first line of the process, so a session running past midnight
// stays in one file. Plain storage with trivial destructors: a worker that logs while the
// module is being unloaded must not meet a destroyed object.
std::once_flag logFileNameOnce;
char logFileName[32] {};

const char* logFileNameOfThisProcess()
{
    std::call_once (logFileNameOnce,
                    []
                    {
                        const auto today = juce::Time::getCurrentTime();
                        std::snprintf (logFileName, sizeof (logFileName), "%02d-%02d-%04d.txt", today.getDayOfMonth(),
                                       today.getMonth() + 1, today.getYear());
                    });
    return logFileName;
}

// __FILE__ carries the build machine's path with either kind of separator.
const char* fileNameOnly (const char* sourceFile)
{
    if (sourceFile == nullptr)
        return "";

    const char* name = sourceFile;
    for (const char* c = sourceFile; *c != 0; ++c)
        if (*c == '/' || *c == '\\')
            name = c + 1;
    return name;
}

std::string formatLine (int code, const juce::String& message, const char* sourceFile, int line)
{
    return IntToString (code) + ":::" + message.toStdString() + ":::" + fileNameOnly (sourceFile)
           + ":::" + IntToString (line) + ":::\r\n";
}

juce::File logFolder (const std::string& productName)
{
    const auto appData = PlatformFolders::getLocalAppDataFolder();
    if (appData == juce::File())
        return {};

    auto folder = appData.getChildFile (makerFolderName)
                      .getChildFile (juce::String::fromUTF8 (productName.data(), (int) productName.size()));

    // Threads that log the first lines at once race to create the folders, and the framework
    // gives up on a level that another thread created a moment before; trying again settles it.
    // A folder that really cannot be made shows as a file that cannot be opened.
    for (int attempt = 0; attempt < 3 && ! folder.isDirectory(); ++attempt)
        folder.createDirectory();
    return folder;
}
}   // namespace

void writeLog (int code, const juce::String& message, const char* sourceFile, int line, const std::string& productName)
{
    if (code < lowestWrittenCode)
        return;

    // Logging must never disturb the caller, and a logger has nowhere to report its own failure.
    try
    {
        const auto folder = logFolder (productName);
        if (folder == juce::File())
            return;

        PlatformFolders::appendInOneWrite (folder.getChildFile (logFileNameOfThisProcess()),
                                           formatLine (code, message, sourceFile, line));
    }
    catch (...)
    {
    }
}
