/*
 * Tests writeLog: each call adds one "code:::message:::source:::line:::" line ending in CRLF.
 * Codes below -50 are dropped, and the source path is cut to the text after its last slash or
 * backslash. Messages are written as given. The log file is named after the local date, and lines
 * from several threads never interleave. Each test empties the product folder first and reads the
 * file back through logText.
 */
#include "CoreTestSupport.h"

#include "core/Log.h"

#include <gtest/gtest.h>

#include <climits>
#include <map>
#include <thread>
#include <vector>

using namespace CoreTestSupport;

namespace
{
struct LogCase
{
    int code;
    juce::String message;
    const char* sourceFile;
    int line;
    const char* expectedLine;   // nullptr: not written
};

// Splits at each CRLF; text after the last CRLF is kept as its own entry, so the checks still see
// it.
std::vector<std::string> splitCrLfLines (const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    for (auto end = text.find ("\r\n"); end != std::string::npos; end = text.find ("\r\n", start))
    {
        lines.push_back (text.substr (start, end - start));
        start = end + 2;
    }
    if (start < text.size())
        lines.push_back (text.substr (start));   // a torn tail
    return lines;
}
}   // namespace

TEST (Log, LinesInOrderWithCrLfAndTheBareSourceName)
{
    TestEnvironment::clearProductFolder();

    // Worked cases: -50 is kept, while -51 and INT_MIN are dropped. "dir/" leaves an empty source
    // name, and ":::" or "\n" inside a message is written unescaped.
    const LogCase cases[] = {
        { 0, "hello", "C:\\build\\src\\core\\GlobalData.cpp", 12, "0:::hello:::GlobalData.cpp:::12:::\r\n" },
        { -50, "kept", "/home/dev/src/core/Log.cpp", 1, "-50:::kept:::Log.cpp:::1:::\r\n" },
        { -51, "dropped", "Log.cpp", 2, nullptr },
        { -4, "search", "plain.cpp", 3, "-4:::search:::plain.cpp:::3:::\r\n" },
        { 7, "", "mixed/path\\to/file.cpp", 4, "7::::::file.cpp:::4:::\r\n" },
        { 35, "a:::b\nc", "x\\y.cpp", 5, "35:::a:::b\nc:::y.cpp:::5:::\r\n" },
        { 104, juce::String::fromUTF8 ("Ger\xc3\xa4te"), "dir/", 6, "104:::Ger\xc3\xa4te::::::6:::\r\n" },
        { INT_MIN, "far below", "z.cpp", 7, nullptr },
    };

    std::string expected;
    for (const auto& c : cases)
    {
        writeLog (c.code, c.message, c.sourceFile, c.line, "Vellmorin");
        if (c.expectedLine != nullptr)
            expected += c.expectedLine;
    }

    // The whole file must equal the kept lines in call order, with nothing else around them.
    EXPECT_EQ (logText(), expected);
}

TEST (Log, FileIsNamedAfterTheLocalDate)
{
    TestEnvironment::clearProductFolder();
    const auto today = juce::Time::getCurrentTime();
    writeLog (0, "dated", "x.cpp", 1, "Vellmorin");

    // The name was fixed by the process's first line; unless the run crossed midnight it is today.
    const auto name = logFile().getFileName();
    const auto expected =
        juce::String::formatted ("%02d-%02d-%04d.txt", today.getDayOfMonth(), today.getMonth() + 1, today.getYear());
    EXPECT_EQ (name, expected);
}

TEST (Log, ConcurrentWritersProduceWholeLines)
{
    TestEnvironment::clearProductFolder();
    constexpr int threadCount = 8;
    constexpr int linesPerThread = 200;
    const std::string padding (300, 'p');   // long lines make torn writes likely if they can happen

    std::vector<std::thread> writers;
    for (int t = 0; t < threadCount; ++t)
        writers.emplace_back (
            [t, &padding]
            {
                for (int i = 0; i < linesPerThread; ++i)
                    writeLog (t, juce::String (t) + "-" + juce::String (i) + "-" + padding, "w.cpp", i, "Vellmorin");
            });
    for (auto& writer : writers)
        writer.join();

    std::map<std::string, int> seen;
    for (const auto& line : splitCrLfLines (logText()))
    {
        const auto firstSeparator = line.find (":::");
        ASSERT_NE (firstSeparator, std::string::npos) << line;
        const auto message =
            line.substr (firstSeparator + 3, line.find (":::", firstSeparator + 3) - firstSeparator - 3);
        const auto id = message.substr (0, message.size() - padding.size() - 1);
        const auto code = line.substr (0, firstSeparator);
        const auto lineNumber = id.substr (id.find ('-') + 1);
        // The line is rebuilt from its parts, and the part after the id's first '-' must equal the
        // line number. Any bytes from another writer mixed in make this fail.
        ASSERT_EQ (line, code + ":::" + id + "-" + padding + ":::w.cpp:::" + lineNumber + ":::");
        ++seen[id];
    }

    // All 1600 ids (8 threads times 200) must appear exactly once, so no line is lost or doubled.
    EXPECT_EQ ((int) seen.size(), threadCount * linesPerThread);
    for (const auto& [id, count] : seen)
        EXPECT_EQ (count, 1) << id;
}
