/*
 * Tests SettingsDocument's reading, building and finding of settings XML through tables of cases.
 * Each result is flattened into one comparable string: describe turns a Reading into its items and
 * totals, and childrenOf turns an element into tag=text pairs or "null". read is checked on
 * element names and texts, and looksLikeAnEmptyPreset on counts of knobs at zero or below. build
 * is checked for both file kinds and by a round trip through read. findInPresetFile, fromHostState
 * and parseText are fed raw bytes, including bytes that are not text, broken wrapper headers and
 * constructs the framework's parser cannot take.
 */
#include "ChunkBuilders.h"
#include "core/SettingsDocument.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using ChunkBuilders::garbage;
using ChunkBuilders::wrapped;

// The reading as one line: the items in order, then the totals.
std::string describe (const SettingsDocument::Reading& reading)
{
    using Kind = SettingsDocument::Item::Kind;
    std::string text;
    for (const auto& item : reading.items)
    {
        // A knob item shows its index and value, or "none" when its text gave no value; a switch
        // item shows on or off.
        if (item.kind == Kind::knob)
            text += "Knob" + std::to_string (item.knobIndex) + "="
                    + (item.value ? juce::String (*item.value).toStdString() : std::string ("none"));
        else
            text += std::string (item.kind == Kind::autoGain ? "AutoGain=" : "DualMono=") + (item.on ? "on" : "off");
        // Every item ends with a space, so a reading with no items starts straight at the bar, as
        // in "| zeros=0".
        text += " ";
    }
    // Flags are appended only when raised, so an expectation names just the flags that are set.
    text += "| zeros=" + std::to_string (reading.zeroOrLessCount);
    if (reading.incomplete)
        text += " incomplete";
    if (reading.outOfRange)
        text += " outOfRange";
    return text;
}

std::string describeXml (const std::string& xmlText)
{
    // The length is passed explicitly, so the text need not end in a NUL; a failed parse gives
    // "<unparsed>" instead of a reading.
    const auto xml = juce::parseXML (juce::String::fromUTF8 (xmlText.data(), (int) xmlText.size()));
    return xml == nullptr ? "<unparsed>" : describe (SettingsDocument::read (*xml));
}

juce::MemoryBlock bytesOf (const std::string& text)
{
    // Copies exactly the string's bytes, without a terminating NUL.
    return juce::MemoryBlock (text.data(), text.size());
}

// Tag names and texts of an element's children, or "null".
std::string childrenOf (const std::unique_ptr<juce::XmlElement>& xml)
{
    // A null result prints as "null", which is how the find tests write a refusal.
    if (xml == nullptr)
        return "null";
    std::string text = xml->getTagName().toStdString() + ":";
    for (const auto* child : xml->getChildIterator())
        text += " " + child->getTagName().toStdString() + "=" + child->getAllSubText().toStdString();
    return text;
}

// Keeps the NUL bytes a literal holds.
template <size_t size>
juce::MemoryBlock literal (const char (&text)[size])
{
    // Dropping only the literal's own final NUL keeps the embedded ones: "A\0<Root>" gives eight
    // bytes with a NUL at index 1, where a std::string built from the pointer would stop at one
    // byte.
    return juce::MemoryBlock (text, size - 1);
}

}   // namespace

TEST (SettingsDocument, ReadTakesKnownNamesExactlyAndJudgesEachText)
{
    // Each case pairs an XML text with the one-line description of its reading; an element with an
    // unknown name adds no item and raises no flag.
    struct Case
    {
        const char* xml;
        const char* expected;
    };
    // Names match exactly, so Knob01, knob1, Knob20 and Knob1x are ignored. A switch is on only
    // for the text "1". An empty, nan, infinite, overflowing or letter text gives no value and
    // marks the reading incomplete. Otherwise the leading number is taken: " 0.25xyz" gives 0.25
    // and "2e" gives 2. The counter takes 0 and -0, but not 1e-30. Values below 0 or above 12
    // raise outOfRange, so 12 passes while 12.01 and 15 do not. The root's name is not checked,
    // and duplicate elements are kept in order.
    const Case cases[] = {
        { "<Root><Knob0>0.5</Knob0><Knob19>11</Knob19></Root>", "Knob0=0.5 Knob19=11 | zeros=0" },
        { "<Root><Knob3>0.2</Knob3><AutoGain>1</AutoGain><Knob1>0.1</Knob1><DualMono>1</DualMono></Root>",
          "Knob3=0.2 AutoGain=on Knob1=0.1 DualMono=on | zeros=0" },
        { "<Root><Knob01>0.5</Knob01><knob1>0.5</knob1><KNOB1>0.5</KNOB1><Knob20>0.5</Knob20><Knob-1>0.5</Knob-1>"
          "<Knob>0.5</Knob><Knob1x>0.5</Knob1x><autogain>1</autogain><DualMonoX>1</DualMonoX></Root>",
          "| zeros=0" },
        { "<Root><AutoGain> 1</AutoGain><AutoGain>01</AutoGain><DualMono>true</DualMono><DualMono></DualMono></Root>",
          "AutoGain=off AutoGain=off DualMono=off DualMono=off | zeros=0" },
        { "<Root><Knob0></Knob0></Root>", "Knob0=none | zeros=0 incomplete" },
        { "<Root><Knob0>nan</Knob0></Root>", "Knob0=none | zeros=0 incomplete" },
        { "<Root><Knob0>inf</Knob0></Root>", "Knob0=none | zeros=0 incomplete" },
        { "<Root><Knob0>-inf</Knob0></Root>", "Knob0=none | zeros=0 incomplete" },
        { "<Root><Knob0>1e99</Knob0></Root>", "Knob0=none | zeros=0 incomplete" },
        { "<Root><Knob0>abc</Knob0></Root>", "Knob0=none | zeros=0 incomplete" },
        { "<Root><Knob0>0</Knob0><Knob1>-0</Knob1><Knob2>1e-30</Knob2></Root>",
          "Knob0=0 Knob1=-0 Knob2=1e-30 | zeros=2" },
        { "<Root><Knob0>-0.5</Knob0></Root>", "Knob0=-0.5 | zeros=1 outOfRange" },
        { "<Root><Knob0>12</Knob0><Knob1>12.01</Knob1></Root>", "Knob0=12 Knob1=12.01 | zeros=0 outOfRange" },
        { "<Root><Knob0> 0.25xyz</Knob0><Knob1>1.5e1</Knob1><Knob2>2e</Knob2>"
          "<Knob3>1.5e+</Knob3><Knob4>+.5</Knob4></Root>",
          "Knob0=0.25 Knob1=15 Knob2=2 Knob3=1.5 Knob4=0.5 | zeros=0 outOfRange" },
        { "<Root><Knob0>+-1</Knob0><Knob1>-</Knob1><Knob2>.</Knob2></Root>",
          "Knob0=none Knob1=none Knob2=none | zeros=0 incomplete" },
        { "<Root><Knob0><![CDATA[0.2]]></Knob0><Knob1>0.<!-- split -->3</Knob1><Knob2><x>0.4</x></Knob2></Root>",
          "Knob0=0.2 Knob1=0.3 Knob2=0.4 | zeros=0" },
        { "<Other><Knob0>0.5</Knob0><Knob0>0.6</Knob0></Other>", "Knob0=0.5 Knob0=0.6 | zeros=0" },
    };

    // Streaming the XML after the check names the failing case in the output.
    for (const auto& c : cases)
        EXPECT_EQ (describeXml (c.xml), c.expected) << c.xml;
}

TEST (SettingsDocument, NineteenValuesAtZeroOrBelowMakeAnEmptyPreset)
{
    // Builds the knob texts: zeros copies of the zero text, then the rest; knobs (19, "0", { "0.5"
    // }) gives twenty texts, with Knob19 holding "0.5".
    const auto knobs = [] (int zeros, const char* zero, std::vector<std::string> rest)
    {
        std::vector<std::string> texts ((size_t) zeros, zero);
        texts.insert (texts.end(), rest.begin(), rest.end());
        return texts;
    };

    struct Case
    {
        const char* name;
        std::vector<std::string> texts;
        bool empty;
    };
    // Nineteen knobs at zero or below make an empty preset, and negative values count too. A text
    // that gives no value does not count as a zero: with nineteen zeros the preset is still empty,
    // while eighteen zeros and two unreadable texts are not.
    const Case cases[] = {
        { "twenty zeros", knobs (20, "0", {}), true },
        { "nineteen zeros", knobs (19, "0", { "0.5" }), true },
        { "eighteen zeros", knobs (18, "0", { "0.5", "0.5" }), false },
        { "nineteen negative values", knobs (19, "-1", { "0.5" }), true },
        { "nineteen zeros and an empty text", knobs (19, "0", { "" }), true },
        { "eighteen zeros and two empty texts", knobs (18, "0", { "", "nan" }), false },
    };

    for (const auto& c : cases)
    {
        std::string xml = "<Root>";
        // Each element is named by its position, so twenty texts give Knob0 to Knob19.
        for (size_t i = 0; i < c.texts.size(); ++i)
            xml += "<Knob" + std::to_string (i) + ">" + c.texts[i] + "</Knob" + std::to_string (i) + ">";
        const auto parsed = juce::parseXML (xml + "</Root>");
        ASSERT_NE (parsed, nullptr);
        EXPECT_EQ (SettingsDocument::looksLikeAnEmptyPreset (SettingsDocument::read (*parsed)), c.empty) << c.name;
    }
}

TEST (SettingsDocument, BuildWritesOneKnobElementPerValueAndReadsBack)
{
    // Value-initialised, so every knob not set below is written as "0".
    std::array<float, SettingsDocument::knobCount> values {};
    values[0] = 0.1f;
    values[1] = 2.0f;
    values[2] = 0.00001f;
    values[3] = 1234567.0f;
    values[4] = 0.33f;
    values[19] = 11.0f;

    // Values are written with six significant digits: 0.00001 becomes "1e-05" and 1234567 becomes
    // "1.23457e+06".
    const auto knobsWritten =
        "Root: Knob0=0.1 Knob1=2 Knob2=1e-05 Knob3=1.23457e+06 Knob4=0.33 Knob5=0 Knob6=0 Knob7=0 "
        "Knob8=0 Knob9=0 Knob10=0 Knob11=0 Knob12=0 Knob13=0 Knob14=0 Knob15=0 Knob16=0 Knob17=0 "
        "Knob18=0 Knob19=11";
    using Kind = SettingsDocument::FileKind;
    // A host state appends AutoGain and DualMono after the knobs, in that order, each with the
    // text "1" or "0".
    EXPECT_EQ (childrenOf (SettingsDocument::build ({ values, true, false }, Kind::hostState)),
               std::string (knobsWritten) + " AutoGain=1 DualMono=0");
    EXPECT_EQ (childrenOf (SettingsDocument::build ({ values, false, true }, Kind::hostState)),
               std::string (knobsWritten) + " AutoGain=0 DualMono=1");

    // A preset file carries the knobs alone, whatever the switches.
    const auto xml = SettingsDocument::build ({ values, true, true }, Kind::presetFile);
    EXPECT_EQ (childrenOf (xml), knobsWritten);
    // Neither the root nor its children carry attributes; a marker with an attribute is refused by
    // findInPresetFile, as its cases show.
    EXPECT_EQ (xml->getNumAttributes(), 0);
    for (const auto* child : xml->getChildIterator())
        EXPECT_EQ (child->getNumAttributes(), 0);

    const auto reading = SettingsDocument::read (*xml);
    // One item per knob is read back, since a preset file holds no switches.
    ASSERT_EQ (reading.items.size(), values.size());
    for (size_t i = 0; i < values.size(); ++i)
    {
        ASSERT_TRUE (reading.items[i].value.has_value());
        // Knob 3 reads back as 1234570, because its six-digit text "1.23457e+06" lost the last
        // digit.
        EXPECT_FLOAT_EQ (*reading.items[i].value, i == 3 ? 1234570.0f : values[i]);
    }
}

TEST (SettingsDocument, FindInPresetFileLooksForTheMarkerFromTheSecondByte)
{
    const std::string settings = "<Root><Knob0>0.5</Knob0></Root>";
    juce::MemoryBlock chunk;
    // The framework's binary wrapper puts a header in front of the text, and the search still
    // finds the marker after it.
    juce::AudioProcessor::copyXmlToBinary (*juce::parseXML (settings), chunk);

    struct Case
    {
        const char* name;
        juce::MemoryBlock bytes;
        const char* expected;
    };
    // The search starts at byte 1, so a marker at byte 0 alone is missed. NULs before the marker
    // are passed over only when the text before the first NUL is long enough: "AB" is, "A" is not.
    // Parsing stops at the next NUL, so junk after it is ignored, but a NUL inside the element
    // breaks it. The marker must read exactly "<Root>", and invalid or cut-short UTF-8 is refused.
    const Case cases[] = {
        { "marker at byte 0 only", bytesOf (settings), "null" },
        { "marker at byte 1", bytesOf (" " + settings), "Root: Knob0=0.5" },
        { "after the declaration", bytesOf ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n" + settings + "\r\n"),
          "Root: Knob0=0.5" },
        { "host state chunk", chunk, "Root: Knob0=0.5" },
        { "NULs before the marker", literal ("AB\0\0\0<Root><Knob0>0.5</Knob0></Root>"), "Root: Knob0=0.5" },
        { "text before the first NUL too short", literal ("A\0<Root><Knob0>0.5</Knob0></Root>"), "null" },
        { "parsed up to the next NUL", literal ("x<Root><Knob0>0.5</Knob0></Root>\0<junk"), "Root: Knob0=0.5" },
        { "NUL inside the element", literal ("x<Root><Knob0>0.5\0</Knob0></Root>"), "null" },
        { "marker with an attribute", bytesOf ("x<Root a=\"1\"><Knob0>0.5</Knob0></Root>"), "null" },
        { "lower-case marker", bytesOf ("x<root><Knob0>0.5</Knob0></root>"), "null" },
        { "marker cut short at the end", bytesOf ("xx<Roo"), "null" },
        { "marker at the very end", bytesOf ("xx<Root>"), "null" },
        { "valid multi-byte text", bytesOf ("x<Root><Name>\xc3\xa9</Name><Knob0>0.5</Knob0></Root>"),
          "Root: Name=\xc3\xa9 Knob0=0.5" },
        { "invalid UTF-8", bytesOf ("x<Root><Name>\xff</Name><Knob0>0.5</Knob0></Root>"), "null" },
        { "multi-byte sequence cut short at the end", bytesOf ("x" + settings + "\xe2\x82"), "null" },
        { "multi-byte sequence cut short before a NUL", literal ("x<Root><Knob0>0.5</Knob0></Root>\xe2\0"), "null" },
        { "empty", juce::MemoryBlock(), "null" },
        { "one byte", bytesOf ("<"), "null" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (childrenOf (SettingsDocument::findInPresetFile (c.bytes)), c.expected) << c.name;
}

TEST (SettingsDocument, FindInPresetFileCopesWithLargeFiles)
{
    constexpr size_t tenMegabytes = 10 * 1024 * 1024;

    auto noise = garbage (tenMegabytes, 3);
    // With every '<' and NUL replaced, the ten megabytes hold no marker and no NUL, so the whole
    // block is searched as one run.
    for (size_t i = 0; i < noise.getSize(); ++i)
        if (noise[i] == '<' || noise[i] == 0)
            noise[i] = 'x';
    EXPECT_EQ (SettingsDocument::findInPresetFile (noise), nullptr);

    // A marker followed by noise: the parser must not be handed bytes that are not text.
    const std::string marker = "x<Root>";
    // Puts "<Root>" at byte 1, where the search starts; the noise after it is not valid text, so
    // the result must still be null.
    noise.copyFrom (marker.data(), 0, marker.size());
    EXPECT_EQ (SettingsDocument::findInPresetFile (noise), nullptr);

    // Settings after a long run of text are still found.
    std::string padded (tenMegabytes, 'a');
    padded += "<Root><Knob0>0.5</Knob0></Root>";
    EXPECT_EQ (childrenOf (SettingsDocument::findInPresetFile (bytesOf (padded))), "Root: Knob0=0.5");
}

TEST (SettingsDocument, FromHostStateAcceptsOnlyTheFrameworksWrapper)
{
    juce::MemoryBlock good;
    juce::AudioProcessor::copyXmlToBinary (*juce::parseXML ("<Root><Knob0>0.5</Knob0></Root>"), good);
    // Overwrites bytes 4 to 7, the declared length, with a little-endian value; swapIfBigEndian
    // gives that byte order on any machine.
    const auto declared = [&good] (juce::uint32 length)
    {
        auto block = good;
        const auto bytes = juce::ByteOrder::swapIfBigEndian (length);
        block.copyFrom (&bytes, 4, 4);
        return block;
    };
    // Keeps only the first size bytes of the good chunk.
    const auto cut = [&good] (size_t size) { return juce::MemoryBlock (good.getData(), size); };
    // The framework's parser accepts closing tags that are cut short, so cut inside a value.
    const auto insideTheValue =
        std::string (static_cast<const char*> (good.getData()), good.getSize()).find ("0.5") + 2;
    auto wrongMagic = good;
    wrongMagic[0] = 'X';

    // The chunk is an 8-byte header, the text and a closing NUL, so subtracting 9 gives the text's
    // length.
    const auto fullLength = (juce::uint32) good.getSize() - 9;

    struct Case
    {
        const char* name;
        juce::MemoryBlock bytes;
        const char* expected;
    };
    // A declared length of 0, one read as negative, or one shorter than the text is refused. A
    // length longer than the data is accepted, with the text taken up to the data's end. Text that
    // is not valid UTF-8, or that ends inside a multi-byte sequence, is refused.
    const Case cases[] = {
        { "as the framework writes it", good, "Root: Knob0=0.5" },
        { "without the closing NUL", cut (good.getSize() - 1), "Root: Knob0=0.5" },
        { "truncated", cut (insideTheValue), "null" },
        { "header only", cut (8), "null" },
        { "shorter than the header", cut (5), "null" },
        { "wrong magic", wrongMagic, "null" },
        { "declared length 0", declared (0), "null" },
        { "declared length negative", declared (0xffffffffu), "null" },
        { "declared length shorter than the text", declared ((juce::uint32) insideTheValue - 8), "null" },
        { "declared length larger than the data", declared (fullLength + 1000), "Root: Knob0=0.5" },
        { "text that is not valid UTF-8", wrapped ("<Root><Knob0>0.5</Knob0><X>\xff</X></Root>"), "null" },
        { "multi-byte sequence cut short", wrapped ("<Root><Knob0>0.5</Knob0></Root>\xe2\x82"), "null" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (childrenOf (SettingsDocument::fromHostState (c.bytes.getData(), (int) c.bytes.getSize())),
                   c.expected)
            << c.name;

    // A null pointer or a negative size gives no element.
    EXPECT_EQ (SettingsDocument::fromHostState (nullptr, 100), nullptr);
    EXPECT_EQ (SettingsDocument::fromHostState (good.getData(), -1), nullptr);
}

// Texts on which the framework's XML parser loops for ever or reads past its buffer (found by
// fuzzing); settings never hold these constructs, so they are refused before parsing.
TEST (SettingsDocument, ParseTextRefusesWhatTheFrameworksParserCannotTake)
{
    struct Case
    {
        const char* what;
        std::string text;
        bool parses;
    };

    // A declaration or comment before the element is accepted. An instruction inside an element, a
    // character reference cut short, and any entity, even &amp;, are refused.
    const Case cases[] = {
        { "declaration, then the element",
          "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Root><Knob0>0.5</Knob0></Root>", true },
        { "comment before the element", "<!-- saved --><Root><Knob0>0.5</Knob0></Root>", true },
        { "instruction followed by text inside an element", "<Root><Knob0>\x01<?xml v=\"1\"?>\r\n0.5G\n", false },
        { "instruction inside an element", "<Root><?pi x?><Knob0>0.5</Knob0></Root>", false },
        { "character reference cut short", "<Root><Knob0>&#x", false },
        { "any entity", "<Root><Knob0>&amp;</Knob0></Root>", false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // The text is passed as a pointer and a length, so it need not end in a NUL.
        EXPECT_EQ (SettingsDocument::parseText (c.text.data(), c.text.size()) != nullptr, c.parses);
    }
}
