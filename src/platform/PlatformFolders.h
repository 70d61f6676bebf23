#pragma once

#include <juce_core/juce_core.h>

#include <string>

// The per-user folders the plug-in keeps its files in. This layer is the only code that
// knows which operating system it runs on.
struct PlatformFolders
{
    // Settings and logs: the local application data folder on Windows, ~/.config on Linux
    // (XDG_CONFIG_HOME when set). Returns an invalid File when it cannot be determined.
    static juce::File getLocalAppDataFolder();

    // Presets: the user's documents folder. Returns an invalid File when it cannot be determined.
    static juce::File getDocumentsFolder();

    // Appends the bytes to the file (created when missing) with a single write, so that
    // lines appended at the same time by other threads or processes never interleave.
    // False when the file could not be opened or not every byte was written.
    static bool appendInOneWrite (const juce::File& file, const std::string& bytes);

    // Renames a file or folder unless an entry of the new name exists, which is never
    // replaced, also when it appears at the same moment. False when nothing was renamed.
    static bool renameWithoutReplacing (const juce::File& from, const juce::File& to);

    // Writes the bytes to a temporary file beside the target and renames it over the target in
    // one step: a reader never meets a half-written file, and the old file stays whole until
    // the new one is complete. Without replaceExisting an existing target is never replaced.
    // The temporary file's name is short whatever the target's, so any name the folder can
    // hold can be written. False when anything failed; the target is then untouched and no
    // temporary file is left.
    static bool writeThroughTemporary (const juce::File& target, const void* data, size_t size, bool replaceExisting);

    // Reads the whole of a regular file (a link is followed) of at most maxBytes into bytes.
    // Anything else, a folder, a named pipe, a socket or a device, is refused without a byte
    // read, and so is a file larger than maxBytes: none of them can hold the calling thread or
    // fill the memory. False when refused or unreadable; bytes is then empty.
    static bool readRegularFile (const juce::File& file, size_t maxBytes, juce::MemoryBlock& bytes);

    // Whether the folder's file system takes an entry of this name in it: the name's length
    // in bytes within the longest name the file system allows, and the whole path within the
    // longest path.
    static bool canHoldName (const juce::File& folder, const juce::String& name);
};
