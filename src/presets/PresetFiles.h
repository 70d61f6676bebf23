#pragma once

#include <juce_core/juce_core.h>

#include <string>

// The preset browser's work on the disk, apart from any window so that it can be tested
// alone: the preset root, listing a folder, the names the engineer types, and copy, rename,
// delete and new folder. No operation ever loses a preset: a copy reads its whole source
// before it touches the target and replaces the target through a temporary file, a rename
// never replaces an existing entry, and delete removes files only. Any thread, but the
// browser calls it on the message thread.
struct PresetFiles
{
    // One folder listed: its sub-folders first, then its files, each sorted by name without
    // regard to case (the order the Windows file system returns). Row r of the three arrays
    // describes one entry; kinds[r] is "true" for a folder and "false" for a file.
    struct Listing
    {
        juce::StringArray names, paths, kinds;

        int size() const noexcept { return names.size(); }
    };

    // documents/Kandrossa/Presets/<product name>, each missing level created (a level that
    // cannot be created is not reported: the listing of the root then finds nothing). An
    // invalid File when the documents folder is unknown.
    static juce::File RootFolder (const std::string& productName);

    // Sub-folders whose names do not begin with "." and that are not links; files of any
    // extension, names beginning with "." included, and as files every other entry that is no
    // folder (a named pipe, a socket). Nothing for a folder that cannot be read.
    static Listing ListFolder (const juce::File& folder);

    // A name the engineer typed for a file or folder: not empty, not "." or "..", and without
    // "/", "\", ":" or control characters, so that it always names an entry of the folder it
    // is used in.
    static bool IsValidName (const juce::String& name);

    // Where "Save" writes the name typed: the name itself when it contains ".fxb" (exact case,
    // anywhere), otherwise the name with ".fxb" appended; an empty name gives ".fxb". An
    // invalid File when the result is no valid name, or one longer than the folder's file
    // system takes.
    static juce::File SaveTarget (const juce::File& folder, const juce::String& typedName);

    // The file a paste of the copied file into the folder writes: the folder's entry of the
    // copied file's name.
    static juce::File PasteTarget (const juce::File& copiedFile, const juce::File& folder);

    enum class PasteResult
    {
        copied,             // the target now holds the copied file's bytes
        targetExists,       // a file of that name exists and replace was not allowed: untouched
        sameFile,           // the target is the copied file itself: nothing to do, untouched
        sourceUnreadable,   // the copied file is gone, cannot be read, or is no regular file of
                            // a preset's size (a pipe, a device, a folder): the target is untouched
        writeFailed         // the target could not be written (a folder of that name, a name too
                            // long for the folder, no space, no permission): the target is untouched
    };

    // Copies the copied file into the folder under its own name, byte for byte. Replaces an
    // existing file only when replaceExisting is set.
    static PasteResult Paste (const juce::File& copiedFile, const juce::File& folder, bool replaceExisting);

    // Renames a file or folder within its folder; false when the name is invalid, an entry of
    // that name exists (it is never replaced) or the system refuses.
    static bool Rename (const juce::File& entry, const juce::String& newName);

    // Removes a file at once; folders are never removed. False when nothing was removed.
    static bool DeleteFile (const juce::File& file);

    // Makes the first free folder of "untitled folder", "untitled folder 1", "untitled
    // folder 2"... in the folder (a file of such a name counts as taken). Returns the folder
    // made, or an invalid File when none could be made.
    static juce::File CreateUntitledFolder (const juce::File& folder);

    // Opens the entry in the system's file manager through the project's launcher (never a
    // shell): a folder opens itself, a file its folder. False when nothing was started.
    static bool OpenInFileSystem (const juce::File& entry);
};
