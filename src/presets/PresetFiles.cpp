#include "PresetFiles.h"

#include "core/SettingsDocument.h"
#include "platform/PlatformFolders.h"
#include "platform/ProgramLauncher.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

namespace
{
const juce::String presetExtension (".fxb");
const juce::String untitledFolderName ("untitled folder");
constexpr int untitledFolderAttempts = 10000;

// File::getChildFile reads a name beginning with "~" as the home folder and one beginning with
// "../" as a step up; a name the engineer typed must always stay inside the folder.
juce::File childOf (const juce::File& folder, const juce::String& name)
{
    return juce::File (juce::File::addTrailingSeparator (folder.getFullPathName()) + name);
}

// File::exists follows links, so a dangling one is not seen; its name is taken all the same.
bool nameIsTaken (const juce::File& entry)
{
    return entry.exists() || entry.isSymbolicLink();
}

struct Entry
{
    juce::String name;
    juce::File file;
};

// Case-insensitive like the Windows file system; names that differ only in case keep a fixed
// order all the same.
bool comesBefore (const Entry& a, const Entry& b)
{
    const int order = a.name.compareIgnoreCase (b.name);
    return order != 0 ? order < 0 : a.name.compare (b.name) < 0;
}

void appendSorted (PresetFiles::Listing& listing, std::vector<Entry>& entries, const char* kind)
{
    std::sort (entries.begin(), entries.end(), comesBefore);
    for (const auto& entry : entries)
    {
        listing.names.add (entry.name);
        listing.paths.add (entry.file.getFullPathName());
        listing.kinds.add (kind);
    }
}

std::filesystem::path toPath (const juce::File& file)
{
    return std::filesystem::u8path (file.getFullPathName().toStdString());
}

// The framework tests one bit of an entry's type for a folder, a bit that a socket's type
// shares: a socket listed as a folder would open as an empty column and offer a paste into it.
bool isRealFolder (const juce::File& entry)
{
    std::error_code error;
    return std::filesystem::is_directory (toPath (entry), error);
}

// Hard links and links to the same file count as the file itself.
bool isSameFile (const juce::File& a, const juce::File& b)
{
    std::error_code error;
    const bool same = std::filesystem::equivalent (toPath (a), toPath (b), error);
    return ! error && same;
}
}   // namespace

juce::File PresetFiles::RootFolder (const std::string& productName)
{
    const auto documents = PlatformFolders::getDocumentsFolder();
    if (documents == juce::File())
        return {};

    const auto root = documents.getChildFile ("Kandrossa")
                          .getChildFile ("Presets")
                          .getChildFile (juce::String::fromUTF8 (productName.c_str()));
    root.createDirectory();
    return root;
}

PresetFiles::Listing PresetFiles::ListFolder (const juce::File& folder)
{
    std::vector<Entry> folders, files;
    for (const auto& item : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories))
    {
        Entry entry { item.getFile().getFileName(), item.getFile() };
        if (! item.isDirectory() || ! isRealFolder (entry.file))
            files.push_back (std::move (entry));
        else if (! entry.name.startsWithChar ('.') && ! entry.file.isSymbolicLink())
            folders.push_back (std::move (entry));
    }

    Listing listing;
    appendSorted (listing, folders, "true");
    appendSorted (listing, files, "false");
    return listing;
}

bool PresetFiles::IsValidName (const juce::String& name)
{
    if (name.isEmpty() || name == "." || name == "..")
        return false;

    for (auto p = name.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;
        if (c < 0x20 || c == 0x7f || c == '/' || c == '\\' || c == ':')
            return false;
    }
    return true;
}

juce::File PresetFiles::SaveTarget (const juce::File& folder, const juce::String& typedName)
{
    const auto name = typedName.contains (presetExtension) ? typedName : typedName + presetExtension;
    return IsValidName (name) && PlatformFolders::canHoldName (folder, name) ? childOf (folder, name) : juce::File();
}

juce::File PresetFiles::PasteTarget (const juce::File& copiedFile, const juce::File& folder)
{
    return childOf (folder, copiedFile.getFileName());
}

PresetFiles::PasteResult PresetFiles::Paste (const juce::File& copiedFile, const juce::File& folder,
                                             bool replaceExisting)
{
    const auto target = PasteTarget (copiedFile, folder);
    if (isSameFile (copiedFile, target))
        return PasteResult::sameFile;

    // All of the source before anything of the target: a source that fails halfway must not
    // cost the target its contents. Only a regular file of a preset's size is read: a named
    // pipe would hold the message thread, and a link to a device could fill the memory.
    juce::MemoryBlock bytes;
    if (! PlatformFolders::readRegularFile (copiedFile, SettingsDocument::largestPresetFileBytes, bytes))
        return PasteResult::sourceUnreadable;

    if (target.isDirectory() || ! folder.isDirectory() || ! PlatformFolders::canHoldName (folder, target.getFileName()))
        return PasteResult::writeFailed;

    if (nameIsTaken (target) && ! replaceExisting)
        return PasteResult::targetExists;

    if (! PlatformFolders::writeThroughTemporary (target, bytes.getData(), bytes.getSize(), replaceExisting))
        return nameIsTaken (target) && ! replaceExisting ? PasteResult::targetExists : PasteResult::writeFailed;

    return PasteResult::copied;
}

bool PresetFiles::Rename (const juce::File& entry, const juce::String& newName)
{
    if (! IsValidName (newName) || ! nameIsTaken (entry))
        return false;

    const auto target = childOf (entry.getParentDirectory(), newName);
    if (target == entry)
        return false;

    return PlatformFolders::renameWithoutReplacing (entry, target);
}

bool PresetFiles::DeleteFile (const juce::File& file)
{
    return file.existsAsFile() && file.deleteFile();
}

juce::File PresetFiles::CreateUntitledFolder (const juce::File& folder)
{
    // createDirectory would make a missing parent too; the new folder belongs in this one.
    if (! folder.isDirectory())
        return {};

    for (int number = 0; number < untitledFolderAttempts; ++number)
    {
        const auto name = number == 0 ? untitledFolderName : untitledFolderName + " " + juce::String (number);
        const auto candidate = childOf (folder, name);
        if (nameIsTaken (candidate))
            continue;

        if (candidate.createDirectory().wasOk() && candidate.isDirectory() && ! candidate.isSymbolicLink())
            return candidate;

        return {};
    }
    return {};
}

bool PresetFiles::OpenInFileSystem (const juce::File& entry)
{
    if (entry.isDirectory())
        return ProgramLauncher::Open (entry.getFullPathName().toStdString());

    if (entry.existsAsFile())
        return ProgramLauncher::Open (entry.getParentDirectory().getFullPathName().toStdString());

    return false;
}
