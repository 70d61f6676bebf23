#include "PlatformFolders.h"

#include <cstdlib>
#include <filesystem>

#if JUCE_WINDOWS
 #include <windows.h>
#else
 #include <fcntl.h>
 #include <sys/stat.h>
 #include <unistd.h>

 #include <cerrno>
 #include <climits>
 #include <cstdio>
#endif

namespace
{
juce::File unlessEmpty (const juce::File& folder)
{
    return folder.getFullPathName().isEmpty() ? juce::File() : folder;
}

#if ! JUCE_WINDOWS
// JUCE expands "~" with whatever HOME holds, so an unset or empty HOME would quietly
// turn the user's folders into "/.config" or "/Documents".
bool homeIsKnown()
{
    const char* home = std::getenv ("HOME");
    return home != nullptr && home[0] != 0;
}

// JUCE only reads user-dirs.dirs, not the environment; relative values are invalid by the
// XDG rules and are ignored.
juce::File xdgConfigHome()
{
 #if JUCE_LINUX || JUCE_BSD
    const char* configHome = std::getenv ("XDG_CONFIG_HOME");
    if (configHome != nullptr && configHome[0] == '/')
        return juce::File (juce::CharPointer_UTF8 (configHome));
 #endif
    return {};
}

bool fileSystemLacksNoReplace (int error)
{
 #if EOPNOTSUPP != ENOTSUP
    if (error == EOPNOTSUPP)
        return true;
 #endif
    return error == EINVAL || error == ENOSYS || error == ENOTSUP;
}

// For file systems without RENAME_NOREPLACE. A file gets its new name as a second hard link,
// which the system refuses when the name is taken; only where there are no hard links (FAT)
// and for folders does a test before the rename leave a short window.
bool renameWithoutNoReplaceFlag (const char* from, const char* to)
{
    struct stat source = {};
    if (::lstat (from, &source) != 0)
        return false;

    if (! S_ISDIR (source.st_mode))
    {
        if (::link (from, to) == 0)
        {
            if (::unlink (from) == 0)
                return true;

            ::unlink (to);
            return false;
        }

        if (errno != EPERM && ! fileSystemLacksNoReplace (errno))
            return false;
    }

    struct stat target = {};
    if (::lstat (to, &target) == 0 || errno != ENOENT)
        return false;

    return ::rename (from, to) == 0;
}
#endif
}   // namespace

juce::File PlatformFolders::getLocalAppDataFolder()
{
#if JUCE_WINDOWS
    // userApplicationDataDirectory is the roaming profile on Windows; settings and logs
    // belong to this machine.
    return unlessEmpty (juce::File::getSpecialLocation (juce::File::windowsLocalAppData));
#else
    if (auto configHome = xdgConfigHome(); configHome != juce::File())
        return configHome;

    if (! homeIsKnown())
        return {};

    return unlessEmpty (juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory));
#endif
}

juce::File PlatformFolders::getDocumentsFolder()
{
#if ! JUCE_WINDOWS
    if (! homeIsKnown())
        return {};
#endif

    return unlessEmpty (juce::File::getSpecialLocation (juce::File::userDocumentsDirectory));
}

bool PlatformFolders::appendInOneWrite (const juce::File& file, const std::string& bytes)
{
#if JUCE_WINDOWS
    // The stream buffers the whole text and hands it to the system in one call on flush.
    juce::FileOutputStream out (file);
    if (! out.openedOk())
        return false;

    const bool written = out.write (bytes.data(), bytes.size());
    out.flush();
    return written && out.getStatus().wasOk();
#else
    // O_APPEND makes the seek to the end and the write one step, also across processes.
    const int fd = ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;

    const auto written = ::write (fd, bytes.data(), bytes.size());
    ::close (fd);
    return written == static_cast<ssize_t> (bytes.size());
#endif
}

bool PlatformFolders::renameWithoutReplacing (const juce::File& from, const juce::File& to)
{
#if JUCE_WINDOWS
    // Without MOVEFILE_REPLACE_EXISTING the system refuses an existing target.
    return ::MoveFileExW (from.getFullPathName().toWideCharPointer(), to.getFullPathName().toWideCharPointer(), 0) != 0;
#elif JUCE_LINUX
    const auto fromPath = from.getFullPathName();
    const auto toPath = to.getFullPathName();
    if (::renameat2 (AT_FDCWD, fromPath.toRawUTF8(), AT_FDCWD, toPath.toRawUTF8(), RENAME_NOREPLACE) == 0)
        return true;

    if (! fileSystemLacksNoReplace (errno))
        return false;

    return renameWithoutNoReplaceFlag (fromPath.toRawUTF8(), toPath.toRawUTF8());
#else
    return renameWithoutNoReplaceFlag (from.getFullPathName().toRawUTF8(), to.getFullPathName().toRawUTF8());
#endif
}

namespace
{
constexpr int temporaryNameAttempts = 100;

#if JUCE_WINDOWS
constexpr size_t longestNameFallback = 255;   // UTF-16 units on NTFS
#else
constexpr size_t longestNameFallback = NAME_MAX;
#endif

// Makes a new empty file of this path, never one that exists already.
bool createExclusively (const juce::File& file)
{
#if JUCE_WINDOWS
    const auto handle = ::CreateFileW (file.getFullPathName().toWideCharPointer(), GENERIC_WRITE, 0, nullptr,
                                       CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    ::CloseHandle (handle);
    return true;
#else
    const int fd = ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    ::close (fd);
    return true;
#endif
}

// A hidden name of fixed, short length beside the target: a temporary name built from the
// target's (as the framework's) is longer than the target's own, and a target whose name is
// near the longest the file system allows could then never be written.
juce::File createTemporaryBeside (const juce::File& target)
{
    const auto folder = juce::File::addTrailingSeparator (target.getParentDirectory().getFullPathName());
    juce::Random random;
    for (int attempt = 0; attempt < temporaryNameAttempts; ++attempt)
    {
        const juce::File candidate (folder + "." + juce::String::toHexString (random.nextInt64()) + ".tmp");
        if (createExclusively (candidate))
            return candidate;

        if (candidate.exists() || candidate.isSymbolicLink())
            continue;   // a name taken by chance: another one

        return {};
    }
    return {};
}

bool writeWhole (const juce::File& file, const void* data, size_t size)
{
    juce::FileOutputStream out (file);
    if (! out.openedOk())
        return false;

    // An empty write has no data to hand over.
    const bool written = size == 0 || out.write (data, size);
    out.flush();
    return written && out.getStatus().wasOk();
}

// A plain rename replaces in one step; JUCE's replaceFileIn falls back to a copy that deletes
// the target first. A reader holding the target open on Windows blocks it for a moment.
bool replaceWith (const juce::File& temporary, const juce::File& target)
{
    // An empty folder in the file's place gives way; one that holds anything stays.
    if (target.isDirectory())
        target.deleteFile();

    const auto from = std::filesystem::u8path (temporary.getFullPathName().toStdString());
    const auto to = std::filesystem::u8path (target.getFullPathName().toStdString());
    for (int attempt = 0; attempt < 5; ++attempt)
    {
        std::error_code error;
        std::filesystem::rename (from, to, error);
        if (! error)
            return true;
        juce::Thread::sleep (100);
    }
    return false;
}

#if ! JUCE_WINDOWS
bool isRegularWithin (const struct stat& info, size_t maxBytes)
{
    return S_ISREG (info.st_mode) && info.st_size >= 0 && static_cast<unsigned long long> (info.st_size) <= maxBytes;
}

// Up to the end, which a file that grew since it was measured may never reach within the
// bound: it is refused rather than cut short.
bool readToEndWithin (int fd, size_t maxBytes, juce::MemoryBlock& bytes)
{
    char chunk[16384];
    for (;;)
    {
        const auto got = ::read (fd, chunk, sizeof (chunk));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return got == 0;
        if (bytes.getSize() + static_cast<size_t> (got) > maxBytes)
            return false;
        bytes.append (chunk, static_cast<size_t> (got));
    }
}

bool readRegularFileAt (const char* path, size_t maxBytes, juce::MemoryBlock& bytes)
{
    // Looked at before it is opened: opening a device can have effects of its own.
    struct stat named = {};
    if (::stat (path, &named) != 0 || ! isRegularWithin (named, maxBytes))
        return false;

    // Something else may take the name in between. Without O_NONBLOCK the open of a named pipe
    // waits for a writer, maybe for ever; with it, the open returns and the look at what was
    // opened refuses it.
    const int fd = ::open (path, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return false;

    struct stat opened = {};
    const bool complete =
        ::fstat (fd, &opened) == 0 && isRegularWithin (opened, maxBytes) && readToEndWithin (fd, maxBytes, bytes);
    ::close (fd);
    return complete;
}
#endif
}   // namespace

bool PlatformFolders::writeThroughTemporary (const juce::File& target, const void* data, size_t size,
                                             bool replaceExisting)
{
    const auto temporary = createTemporaryBeside (target);
    if (temporary == juce::File())
        return false;

    const bool written =
        writeWhole (temporary, data, size)
        && (replaceExisting ? replaceWith (temporary, target) : renameWithoutReplacing (temporary, target));
    if (! written)
        temporary.deleteFile();
    return written;
}

bool PlatformFolders::readRegularFile (const juce::File& file, size_t maxBytes, juce::MemoryBlock& bytes)
{
    bytes.reset();
#if JUCE_WINDOWS
    bool accepted = file.existsAsFile() && file.getSize() <= (juce::int64) maxBytes;
    if (accepted)
    {
        juce::FileInputStream in (file);
        accepted = in.openedOk() && in.readIntoMemoryBlock (bytes, (juce::ssize_t) maxBytes + 1) <= maxBytes
                   && in.isExhausted() && in.getStatus().wasOk();
    }
#else
    const bool accepted = readRegularFileAt (file.getFullPathName().toRawUTF8(), maxBytes, bytes);
#endif
    if (! accepted)
        bytes.reset();
    return accepted;
}

bool PlatformFolders::canHoldName (const juce::File& folder, const juce::String& name)
{
    const auto path = juce::File::addTrailingSeparator (folder.getFullPathName()) + name;
#if JUCE_WINDOWS
    return (size_t) name.toUTF16().length() <= longestNameFallback && path.toUTF16().length() < MAX_PATH;
#else
    // pathconf answers -1 both for "no limit" and for a folder it cannot look at; the common
    // limit is taken then.
    const long longest = ::pathconf (folder.getFullPathName().toRawUTF8(), _PC_NAME_MAX);
    const size_t longestName = longest > 0 ? static_cast<size_t> (longest) : longestNameFallback;
    return name.getNumBytesAsUTF8() <= longestName && path.getNumBytesAsUTF8() < PATH_MAX;
#endif
}
