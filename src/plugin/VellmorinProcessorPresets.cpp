// Preset files: the preset browser asks through GlobalData, the main timer carries it out.
#include "VellmorinProcessor.h"

#include "core/GlobalData.h"

#include "platform/PlatformFolders.h"

//==============================================================================
// Whatever the preset folder holds is listed, a named pipe or a link to a device too; only a
// regular file of a preset's size is read, so that no entry can hold the host's message thread.
void VellmorinProcessor::LoadPreset (const juce::String& path)
{
    juce::MemoryBlock bytes;
    if (! juce::File::isAbsolutePath (path)
        || ! PlatformFolders::readRegularFile (juce::File (path), SettingsDocument::largestPresetFileBytes, bytes))
        return;

    const auto root = SettingsDocument::findInPresetFile (bytes);
    if (root == nullptr)
        return;

    const auto reading = SettingsDocument::read (*root);
    if (globalData->GetZeroPreset() && SettingsDocument::looksLikeAnEmptyPreset (reading))
        return;

    ApplySettings (reading);
    TellHostAbout (reading);
    // A preset never asks for a full upload: the change sender sends what differs.
    if (reading.incomplete || reading.outOfRange)
        stateLoaded = false;
}

// A preset is the plug-in's own change, so the host must hear of it: a VST3 host keeps the
// values it was last told, shows them, and drops automation back to them as no change. (The
// left meter is the unit's to tell; the mode goes as its program number, as from the unit.)
void VellmorinProcessor::TellHostAbout (const SettingsDocument::Reading& reading)
{
    using Item = SettingsDocument::Item;

    for (const auto& item : reading.items)
    {
        const int index = item.knobIndex;
        if (item.kind != Item::Kind::knob || ! item.value || index < 0 || index >= KnobTable::hostParameterCount
            || index == KnobMeterL)
            continue;

        // The values are in place already; only the host's listeners are told, so the shared
        // slots keep what the preset wrote.
        const float told = index == KnobMode ? *item.value : getParameter (index);
        hostTells.Told (index, told);
        JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wdeprecated-declarations")
        sendParamChangeMessageToListeners (index, told);
        JUCE_END_IGNORE_WARNINGS_GCC_LIKE
    }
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
        replaceQuestion->ask (
            [weakThis = juce::WeakReference<VellmorinProcessor> (this), target] (bool replace)
            {
                if (replace && weakThis != nullptr)
                    weakThis->WritePreset (target);
            });
    }

    globalData->SetPresetListChanged (true);
}

// Not the framework's own file writer: it names its temporary file after the target with a
// suffix, and a name near the longest the file system takes was then silently not saved.
void VellmorinProcessor::WritePreset (const juce::File& file) const
{
    if (file == juce::File() || file.isDirectory())
        return;

    juce::MemoryOutputStream text;
    SettingsDocument::build (CurrentSettings(), SettingsDocument::FileKind::presetFile)->writeTo (text);
    PlatformFolders::writeThroughTemporary (file, text.getData(), text.getDataSize(), true);
}
