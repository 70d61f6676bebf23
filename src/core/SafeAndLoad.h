#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <string>

class GlobalData;
class ProductConstants;

// Reads and writes the small text files of an instance's settings folder:
//   <local application data>/<maker>/<product>/<"1" for the master, else the slave number>/
// "IP.txt" holds the unit's address exactly as stored; "GuiSettings.txt" six "key = value;"
// lines in CR LF. The folder is resolved on every call, so the files follow the
// instance's current number. Writes go through a temporary file and a rename, so a reader
// never sees a half-written file.
class SafeAndLoad
{
public:
    SafeAndLoad (GlobalData* globalData, const ProductConstants* constants);

    // Reads "IP" into GlobalData's device address. 1: an address was read; 0: the file is
    // missing or empty; negative: the settings folder could not be resolved or created.
    int LoadFiles();

    // Writes text as <name>.txt, '\n' becoming CR LF. The flag is kept for callers' sake and
    // has no effect. 1: written; negative: the folder or the file could not be written.
    int SafeFiles (int flag, const std::string& name, const std::string& text);

    // Reads "GuiSettings" and applies it to GlobalData, then writes it back once with every
    // value. 1: done (also for an empty file); negative: the file is missing or the folder
    // could not be resolved.
    int LoadVellmorGuiSettings();

    // The five values of a GuiSettings text, taken by position whatever their keys.
    struct GuiSettingsItems
    {
        std::string value[5];
        bool taken[5] {};
    };
    static GuiSettingsItems ParseGuiSettings (const std::string& text);

    // What GlobalData writes its "GuiSettings" file with: SafeFiles in the instance's folder.
    static std::function<void (GlobalData&, const std::string&)> GuiSettingsWriter (const ProductConstants* constants);

    // The instance's settings folder, without creating anything; invalid when the local
    // application data folder cannot be determined.
    juce::File GetSettingsFolder() const;

private:
    enum class Operation
    {
        load,
        save
    };
    int ResolveFolder (Operation operation, juce::File& folder);
    int EnsureFolder (const juce::File& folder, int noAccessCode, const juce::String& noAccessText,
                      int createFailedCode, const juce::String& createFailedText);

    GlobalData* const globalData;
    const ProductConstants* const globalSettings;
};
