// One libFuzzer target for every loader of outside data; the first byte picks the loader,
// so a single build covers them all.
#include "core/SafeAndLoad.h"
#include "core/SettingsDocument.h"

#include <cstdint>

namespace
{
void loadHostState (const std::uint8_t* data, size_t size)
{
    if (const auto root = SettingsDocument::fromHostState (data, (int) size))
        SettingsDocument::looksLikeAnEmptyPreset (SettingsDocument::read (*root));
}

void loadPresetFile (const std::uint8_t* data, size_t size)
{
    const juce::MemoryBlock bytes (data, size);
    if (const auto root = SettingsDocument::findInPresetFile (bytes))
        SettingsDocument::looksLikeAnEmptyPreset (SettingsDocument::read (*root));
}

void loadGuiSettings (const std::uint8_t* data, size_t size)
{
    SafeAndLoad::ParseGuiSettings (std::string (reinterpret_cast<const char*> (data), size));
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;

    const auto loader = data[0] % 3;
    ++data;
    --size;

    switch (loader)
    {
        case 0:  loadHostState (data, size); break;
        case 1:  loadPresetFile (data, size); break;
        default: loadGuiSettings (data, size); break;
    }
    return 0;
}
