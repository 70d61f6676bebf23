#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <memory>
#include <optional>
#include <vector>

// The control settings as XML, shared by the host state and the preset files:
//   <Root><Knob0>value</Knob0> ... <Knob19>value</Knob19>[<AutoGain>1|0</AutoGain>][<DualMono>1|0</DualMono>]</Root>
// Reading is pure: it turns an element into what it asks for, and the processor decides
// what to apply. Values that are not finite numbers count as empty texts.
namespace SettingsDocument
{
constexpr int knobCount = 20;
constexpr float highestPlausibleValue = 12.0f;   // above the Mode control's 11

// A preset file is about a kilobyte. A file in the preset folder far larger than that is
// none of ours, and is refused before it is read (a preset load runs on the message thread).
constexpr size_t largestPresetFileBytes = 1024 * 1024;

// One child of the document, in document order.
struct Item
{
    enum class Kind
    {
        knob,
        autoGain,
        dualMono
    };
    Kind kind = Kind::knob;
    int knobIndex = -1;           // for knobs
    std::optional<float> value;   // for knobs: nullopt when the text is empty or no number
    bool on = false;              // for AutoGain and DualMono: the text is exactly "1"
};

struct Reading
{
    std::vector<Item> items;
    int zeroOrLessCount = 0;   // knob values of 0 or below
    bool incomplete = false;   // a knob text was empty or held no number
    bool outOfRange = false;   // a knob value lies outside 0 to 12
};

// Children with other names, or knob indexes outside 0 to 19, are left out. Names are
// compared exactly.
Reading read (const juce::XmlElement& root);

// The zero-preset rule: more than 18 of the 20 knob values are 0 or below.
bool looksLikeAnEmptyPreset (const Reading& reading);

// What the document can hold: the twenty knob values and the two switches.
struct Values
{
    std::array<float, knobCount> knobs {};
    bool autoGain = false;
    bool dualMono = false;
};

// What each kind of file carries. The host's session keeps the switches after the knobs;
// a preset file holds the knobs alone, so loading one leaves the switches as they are.
enum class FileKind
{
    hostState,
    presetFile
};

// "Root" with one "Knob<i>" per knob value, each written with FloatToString, then for the
// host state "AutoGain" and "DualMono", each "1" or "0".
std::unique_ptr<juce::XmlElement> build (const Values& values, FileKind kind);

// Parses UTF-8 XML text up to its first NUL. Text that is not valid UTF-8 is refused
// before the framework's parser sees it: the parser reads past the end of a multi-byte
// sequence that is cut short.
std::unique_ptr<juce::XmlElement> parseText (const char* text, size_t length);

// The framework's host state wrapper (a magic number, the text length, then the XML
// text), read with the same checks as parseText. nullptr when it is none.
std::unique_ptr<juce::XmlElement> fromHostState (const void* data, int sizeInBytes);

// Finds the settings in a preset file's bytes: the first "<Root>" from the second byte
// on (NUL bytes, as in a wrapped host state, are passed over), parsed up to the next NUL
// or the end. nullptr when there is none or it does not parse.
std::unique_ptr<juce::XmlElement> findInPresetFile (const juce::MemoryBlock& bytes);
}   // namespace SettingsDocument
