// Preset files: the preset browser asks through GlobalData, the main timer carries it out.
#include "VellmorinProcessor.h"

#include "GlobalData.h"

//==============================================================================
void VellmorinProcessor::LoadPreset (const juce::String& path)
{
    juce::MemoryBlock bytes;
    const juce::File file (path);
    if (! juce::File::isAbsolutePath (path) || ! file.existsAsFile() || ! file.loadFileAsData (bytes))
        return;

    const auto root = SettingsDocument::findInPresetFile (bytes);
    if (root == nullptr)
        return;

    const auto reading = SettingsDocument::read (*root);
    if (globalData->GetZeroPreset() && SettingsDocument::looksLikeAnEmptyPreset (reading))
        return;

    ApplySettings (reading);
    // A preset never asks for a full upload: the change sender sends what differs.
    if (reading.incomplete || reading.outOfRange)
        stateLoaded = false;
}

// Writes the current knob values to the requested file, asking first before it replaces
// one. The browser rescans its list at once, before any answer.
void VellmorinProcessor::SafeCustomPreset()
{
    const auto path = globalData->GetPresetFilePath();
    const juce::File target = juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();

    if (target == juce::File() || ! target.existsAsFile())
    {
        WritePreset (target);
    }
    else
    {
        // The answer may come after another save or after this instance is gone: it writes
        // the file it was asked about, and only while the processor lives.
        replaceQuestion->ask ([weakThis = juce::WeakReference<VellmorinProcessor> (this), target] (bool replace)
                              {
                                  if (replace && weakThis != nullptr)
                                      weakThis->WritePreset (target);
                              });
    }

    globalData->SetPresetListChanged (true);
}

void VellmorinProcessor::WritePreset (const juce::File& file) const
{
    if (file == juce::File() || file.isDirectory())
        return;

    const auto root = SettingsDocument::build (CurrentKnobValues());
    root->writeTo (file);
}
