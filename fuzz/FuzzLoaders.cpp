// One libFuzzer target for every loader of outside data; the first byte picks the loader,
// so a single build covers them all.
#include "core/SafeAndLoad.h"
#include "core/SettingsDocument.h"
#include "link/UnitProtocol.h"
#include "link/UpdateReply.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace
{
// The result of looksLikeAnEmptyPreset is dropped; it runs so the reader and the check both see
// fuzzed settings, and only crashes or sanitizer reports count.
void loadHostState (const std::uint8_t* data, size_t size)
{
    if (const auto root = SettingsDocument::fromHostState (data, (int) size))
        SettingsDocument::looksLikeAnEmptyPreset (SettingsDocument::read (*root));
}

void loadPresetFile (const std::uint8_t* data, size_t size)
{
    // findInPresetFile takes a MemoryBlock, so the bytes are copied into one.
    const juce::MemoryBlock bytes (data, size);
    if (const auto root = SettingsDocument::findInPresetFile (bytes))
        SettingsDocument::looksLikeAnEmptyPreset (SettingsDocument::read (*root));
}

void loadGuiSettings (const std::uint8_t* data, size_t size)
{
    // The length is passed explicitly, so embedded zero bytes reach the parser.
    SafeAndLoad::ParseGuiSettings (std::string (reinterpret_cast<const char*> (data), size));
}

// The readers promise more than not crashing; a broken promise is a finding too.
void require (bool promise)
{
    // abort makes libFuzzer record the input as a crash.
    if (! promise)
        std::abort();
}

void readStatus (const std::string& text)
{
    const auto status = UnitProtocol::ReadStatusText (text);
    // The count of values read never exceeds statusRows times statusRowValues.
    require (status.valuesRead >= 0 && status.valuesRead <= UnitProtocol::statusRows * UnitProtocol::statusRowValues);
    // A complete status needs every value read and both comp flags and the clip flag set.
    require (! status.complete
             || (status.valuesRead == UnitProtocol::statusRows * UnitProtocol::statusRowValues && status.compFirst
                 && status.compSecond && status.clip));
    // The clip flag implies compSecond.
    require (! status.clip || status.compSecond);
    // The port reader runs on the same text; its result is unused.
    UnitProtocol::ReadStatusPort (text);
}

void readDeviceInfo (const std::string& text)
{
    UnitProtocol::HasError404 (text);
    // Each field a reader returns is bounded in length, and every MAC group is two characters.
    if (const auto serial = UnitProtocol::ReadSerial (text))
        require (serial->size() <= 10);
    if (const auto name = UnitProtocol::ReadDeviceName (text))
        require (name->size() <= 30);
    if (const auto mac = UnitProtocol::ReadMac (text))
        require (mac->size() <= 17);
    if (const auto groups = UnitProtocol::ReadMacGroups (text))
        for (const auto& group : *groups)
            require (group.size() == 2);
}

void readBalance (const std::string& text)
{
    UnitProtocol::ReadBalance (text);
}

// An update link is only ever a path on the server's own host, and a serial only ever one
// path segment.
void readUpdateReply (const std::string& text)
{
    // A link, if any, passes IsAcceptableLink, updateAvailable always carries one, and it is
    // shorter than the reply.
    const auto reading = UpdateReply::Read (text);
    require (reading.link.empty() || UpdateReply::IsAcceptableLink (reading.link));
    require (reading.kind != UpdateReply::Kind::updateAvailable || ! reading.link.empty());
    require (reading.link.size() < text.size() || reading.link.empty());

    // The path must start with /Plugin/Windows/, hold no ?, # or dot, and have four slashes, as in
    // /Plugin/Windows/a/b.
    if (const auto path = UpdateReply::RequestPath (text, "2_2_16"))
        require (path->rfind ("/Plugin/Windows/", 0) == 0 && path->find_first_of ("?#.") == std::string::npos
                 && std::count (path->begin(), path->end(), '/') == 4);
}

void readDiscoveryAnswer (const std::string& text)
{
    // A name read from the answer holds no double quote and is shorter than the answer.
    if (const auto name = UnitProtocol::ReadDiscoveryAnswer (text, "VELMOR"))
        require (name->find ('"') == std::string::npos && name->size() < text.size());
}
}   // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size)
{
    // Without a first byte there is no loader to pick.
    if (size == 0)
        return 0;

    // Eight cases: byte 11 gives 3, readStatus; 7, 15 and so on reach the default,
    // readUpdateReply.
    const auto loader = data[0] % 8;
    // The selector byte is stripped before the loaders see the data.
    ++data;
    --size;
    // The text readers share one string; the binary loaders get the raw pointer and size.
    const std::string text (reinterpret_cast<const char*> (data), size);

    switch (loader)
    {
        // clang-format off
        case 0:  loadHostState (data, size); break;
        case 1:  loadPresetFile (data, size); break;
        case 2:  loadGuiSettings (data, size); break;
        case 3:  readStatus (text); break;
        case 4:  readDeviceInfo (text); break;
        case 5:  readBalance (text); break;
        case 6:  readDiscoveryAnswer (text); break;
        default: readUpdateReply (text); break;
            // clang-format on
    }
    return 0;
}
