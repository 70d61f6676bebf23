#pragma once

#include "TestEnvironment.h"
#include "TestWaits.h"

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
    const auto files =
        TestEnvironment::productFolder().findChildFiles (juce::File::findFiles, false, "\?\?-\?\?-\?\?\?\?.txt");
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

// A stand-in "xdg-open" first on PATH while it lives, in a folder of its own below the test
// home: it writes how many arguments it got and each on a line of its own to output().
class ScopedOpenerOnPath
{
public:
    explicit ScopedOpenerOnPath (const juce::String& folderName)
        : folder (TestEnvironment::home().getChildFile (folderName))
    {
        folder.deleteRecursively();
        folder.createDirectory();
        const auto script = this->script();
        writeBytes (script, "#!/bin/sh\nout=\"" + output().getFullPathName().toStdString()
                                + "\"\n"
                                  "printf '%s\\n' \"$#\" \"$@\" > \"$out.part\" && /bin/mv \"$out.part\" \"$out\"\n");
        script.setExecutePermission (true);

        if (const char* path = std::getenv ("PATH"))
            savedPath = path;
        setenv ("PATH", folder.getFullPathName().toRawUTF8(), 1);
    }

    ~ScopedOpenerOnPath()
    {
        setenv ("PATH", savedPath.c_str(), 1);
        folder.deleteRecursively();
    }

    ScopedOpenerOnPath (const ScopedOpenerOnPath&) = delete;
    ScopedOpenerOnPath& operator= (const ScopedOpenerOnPath&) = delete;

    const juce::File& getFolder() const { return folder; }
    juce::File script() const { return folder.getChildFile ("xdg-open"); }
    juce::File output() const { return folder.getChildFile ("opened.txt"); }

    // What the opener wrote, once it has (five seconds at most in the release build); empty
    // when it never ran.
    std::string waitForOutput() const
    {
        TestWaits::waitUntil ([this] { return output().existsAsFile(); }, 5000, [] { juce::Thread::sleep (10); });
        return readBytes (output());
    }

private:
    juce::File folder;
    std::string savedPath;
};
}   // namespace CoreTestSupport
