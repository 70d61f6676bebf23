#pragma once

#include "TestEnvironment.h"

#include <juce_core/juce_core.h>

#include <cstdlib>
#include <optional>
#include <string>

// Small file and environment helpers shared by the core unit tests.
namespace CoreTestSupport
{
// Reads up to the end of the file as opened (File::loadFileAsData compares with the path's
// size, which races with a writer renaming a new file over it).
inline std::string readBytes (const juce::File& file)
{
    juce::FileInputStream in (file);
    if (! in.openedOk())
        return {};

    std::string bytes;
    char buffer[4096];
    for (int read = in.read (buffer, sizeof (buffer)); read > 0; read = in.read (buffer, sizeof (buffer)))
        bytes.append (buffer, (size_t) read);
    return bytes;
}

// Writes exactly these bytes, also none (File::replaceWithData would delete the file then).
inline void writeBytes (const juce::File& file, const std::string& bytes)
{
    file.getParentDirectory().createDirectory();
    file.deleteFile();
    juce::FileOutputStream out (file);
    out.write (bytes.data(), bytes.size());
}

// The process keeps one log file, named after the day of its first line.
inline juce::File logFile()
{
    const auto files = TestEnvironment::productFolder().findChildFiles (juce::File::findFiles, false, "\?\?-\?\?-\?\?\?\?.txt");
    return files.size() == 1 ? files.getFirst() : juce::File();
}

inline std::string logText()
{
    const auto file = logFile();
    return file == juce::File() ? std::string() : readBytes (file);
}

// Without HOME the per-user folders cannot be determined.
class ScopedHomeUnset
{
public:
    ScopedHomeUnset()
    {
        if (const char* home = std::getenv ("HOME"))
            saved = home;
        unsetenv ("HOME");
    }

    ~ScopedHomeUnset()
    {
        if (saved)
            setenv ("HOME", saved->c_str(), 1);
    }

    ScopedHomeUnset (const ScopedHomeUnset&) = delete;
    ScopedHomeUnset& operator= (const ScopedHomeUnset&) = delete;

private:
    std::optional<std::string> saved;
};
} // namespace CoreTestSupport
