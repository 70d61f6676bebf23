/*
 * Converts between the settings XML and plain values. build writes Root with its children, and
 * read turns the children into Items while counting zero, empty and out-of-range knob values. Raw
 * bytes reach the framework's parser only through parseText, which cuts the text at its first NUL
 * and refuses invalid UTF-8, entities and instructions inside elements. fromHostState and
 * findInPresetFile only locate the text and hand it on to parseText.
 */
#include "SettingsDocument.h"

#include "StringConversion.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <string_view>

namespace
{
const juce::String knobPrefix ("Knob");

// "Knob" followed by the index in decimal without leading zeros, 0 to 19; -1 otherwise.
int knobIndexOf (const juce::String& name)
{
    // The name is compared with each "Knob0" to "Knob19" in turn, so "Knob07" or "Knob 1" gives
    // -1.
    for (int i = 0; i < SettingsDocument::knobCount; ++i)
        if (name == knobPrefix + juce::String (i))
            return i;
    return -1;
}

std::optional<SettingsDocument::Item> readItem (const juce::XmlElement& child)
{
    using Item = SettingsDocument::Item;
    const auto name = child.getTagName();
    const auto text = child.getAllSubText();

    if (name == "AutoGain" || name == "DualMono")
    {
        Item item;
        item.kind = name == "AutoGain" ? Item::Kind::autoGain : Item::Kind::dualMono;
        // Any other text, such as "true" or " 1", reads as off.
        item.on = text == "1";
        return item;
    }

    const int index = knobIndexOf (name);
    if (index < 0)
        return std::nullopt;

    Item item;
    item.knobIndex = index;
    // An empty text leaves value unset, which read counts as incomplete.
    if (text.isNotEmpty())
        item.value = StringToFloat (text.toStdString());
    return item;
}

// The framework's parser loops for ever on a processing instruction ("<?...?>") followed by
// text inside an element; settings never hold one past the XML declaration.
bool hasInstructionInsideElements (const char* text, size_t length)
{
    const std::string_view document (text, length);
    size_t firstElement = 0;
    for (;;)
    {
        // This loop skips the leading "<?...?>" and "<!...>" markup. For "<?xml ...?><Root>" it
        // stops at "<Root>", and any "<?" from there on refuses the text.
        firstElement = document.find ('<', firstElement);
        if (firstElement == std::string_view::npos || firstElement + 1 >= document.size())
            return false;
        const auto next = document[firstElement + 1];
        if (next != '?' && next != '!')
            break;
        ++firstElement;
    }
    return document.find ("<?", firstElement) != std::string_view::npos;
}

// The framework's parser reads past the end of a character reference cut short ("&#x" at
// the end); settings never hold an entity, so none is let through.
bool hasEntity (const char* text, size_t length)
{
    return std::memchr (text, '&', length) != nullptr;
}

size_t lengthUpToFirstNul (const char* data, size_t size)
{
    const auto* nul = static_cast<const char*> (std::memchr (data, 0, size));
    return nul == nullptr ? size : (size_t) (nul - data);
}
}   // namespace

SettingsDocument::Reading SettingsDocument::read (const juce::XmlElement& root)
{
    Reading reading;
    for (const auto* child : root.getChildIterator())
    {
        const auto item = readItem (*child);
        if (! item)
            continue;

        if (item->kind == Item::Kind::knob)
        {
            // A missing value sets incomplete but is not counted. A value of 0 is counted, and -1
            // is both counted and out of range.
            if (! item->value)
                reading.incomplete = true;
            else if (*item->value <= 0.0f)
                ++reading.zeroOrLessCount;

            if (item->value && (*item->value < 0.0f || *item->value > highestPlausibleValue))
                reading.outOfRange = true;
        }
        // Switches and knobs are both kept in document order, and a repeated child is kept each
        // time.
        reading.items.push_back (*item);
    }
    return reading;
}

bool SettingsDocument::looksLikeAnEmptyPreset (const Reading& reading)
{
    // knobCount - 2 is 18, so 19 or more such values match. Duplicate knob children each add to
    // the count.
    return reading.zeroOrLessCount > knobCount - 2;
}

std::unique_ptr<juce::XmlElement> SettingsDocument::build (const Values& values, FileKind kind)
{
    auto root = std::make_unique<juce::XmlElement> ("Root");
    for (int i = 0; i < knobCount; ++i)
        root->createNewChildElement (knobPrefix + juce::String (i))
            ->addTextElement (FloatToString (values.knobs[(size_t) i]));

    if (kind == FileKind::hostState)
    {
        root->createNewChildElement ("AutoGain")->addTextElement (values.autoGain ? "1" : "0");
        root->createNewChildElement ("DualMono")->addTextElement (values.dualMono ? "1" : "0");
    }
    return root;
}

std::unique_ptr<juce::XmlElement> SettingsDocument::findInPresetFile (const juce::MemoryBlock& bytes)
{
    const auto* data = static_cast<const char*> (bytes.getData());
    const auto size = bytes.getSize();
    // Data whose first NUL comes before its second byte is refused at once.
    if (size == 0 || lengthUpToFirstNul (data, size) < 2)
        return nullptr;

    static constexpr char marker[] = "<Root>";
    const auto markerLength = sizeof (marker) - 1;
    const auto* end = data + size;
    const auto* found = std::search (data + 1, end, marker, marker + markerLength);
    if (found == end)
        return nullptr;

    // The text runs from the marker to the end of the bytes, and parseText cuts it at the next
    // NUL.
    return parseText (found, (size_t) (end - found));
}

std::unique_ptr<juce::XmlElement> SettingsDocument::parseText (const char* text, size_t length)
{
    length = lengthUpToFirstNul (text, length);
    // The framework's UTF-8 check and parser take int lengths, so longer text is refused.
    if (length == 0 || length > (size_t) std::numeric_limits<int>::max()
        || ! juce::CharPointer_UTF8::isValidString (text, (int) length) || hasInstructionInsideElements (text, length)
        || hasEntity (text, length))
        return nullptr;

    return juce::parseXML (juce::String::fromUTF8 (text, (int) length));
}

std::unique_ptr<juce::XmlElement> SettingsDocument::fromHostState (const void* data, int sizeInBytes)
{
    // Written by AudioProcessor::copyXmlToBinary: "VC2!" little-endian, then the length.
    constexpr juce::uint32 magicXmlNumber = 0x21324356;
    constexpr int headerSize = 8;

    // Data must have more than the 8 header bytes, so a header with no text after it is refused.
    if (data == nullptr || sizeInBytes <= headerSize || juce::ByteOrder::littleEndianInt (data) != magicXmlNumber)
        return nullptr;

    const auto declaredLength = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));
    if (declaredLength <= 0)
        return nullptr;

    // If the header declares 500 bytes but only 300 follow, 300 are parsed. If it declares 100
    // with 300 available, only 100 are parsed.
    const auto length = juce::jmin (sizeInBytes - headerSize, declaredLength);
    return parseText (static_cast<const char*> (data) + headerSize, (size_t) length);
}
