/*
 * Checks the embedded picture table: every picture decodes to the width, height and frame count
 * the editor expects, has a block of its own in the format its id calls for, and numbered faces
 * and strips map to the right ids. Further tests check the frame overlay's clear meter window,
 * that the smaller knob and spinner renditions match the full strips reduced by Resampling, how a
 * strip is found by frame side, that short or damaged blocks decode to an empty image, and that
 * loadShared gives every caller the pixels of a single decode.
 */
#include "core/Artwork.h"
#include "core/Resampling.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <set>
#include <thread>
#include <vector>

namespace
{
using Artwork::Id;

// frames is what Artwork::frameCount gives, the height divided by the width with the remainder
// dropped: 45000 / 250 is 180, and a 1600 x 437 plate gives 0.
struct Expected
{
    Id id;
    int width, height, frames;
};

// Sizes the editor relies on: it scales every picture into a fixed base rectangle, and knobs
// take their frame count from height / width.
std::vector<Expected> expectedPictures()
{
    std::vector<Expected> table {
        { Id::bypassLampLit, 236, 236, 1 },
        { Id::bypassLampUnlit, 236, 236, 1 },
        { Id::frontPlate, 1600, 437, 0 },
        { Id::frameOverlay, 1600, 438, 0 },
        { Id::statusFace, 800, 480, 0 },
        { Id::knobStrip, 250, 45000, 180 },
        { Id::modeKnobStrip, 250, 3000, 12 },
        { Id::loadSpinner, 300, 45000, 150 },
        { Id::inputClipWarning, 72, 45, 0 },
        { Id::inputClipDanger, 72, 45, 0 },
        { Id::outputClipWarning, 72, 45, 0 },
        { Id::outputClipDanger, 72, 45, 0 },
        { Id::noDevice, 300, 300, 1 },
        { Id::presetPageBackground, 2560, 1600, 0 },
        { Id::makerLogo, 230, 80, 0 },
        { Id::folderIcon, 96, 96, 1 },
        { Id::knobStrip66, 66, 66 * 180, 180 },
        { Id::knobStrip120, 120, 120 * 180, 180 },
        { Id::modeKnobStrip66, 66, 66 * 12, 12 },
        { Id::modeKnobStrip120, 120, 120 * 12, 12 },
        { Id::loadSpinner165, 165, 165 * 150, 150 },
    };
    // Numbered faces and strips are reached through their number lookups; an id that turns up
    // twice counts only once in the covered set.
    for (int face = 1; face <= Artwork::meterFaceCount; ++face)
        table.push_back ({ *Artwork::meterFace (face), 800, 480, 0 });
    for (int strip = 1; strip <= Artwork::programStripCount; ++strip)
        table.push_back ({ *Artwork::programStrip (strip), 800, 77, 0 });
    return table;
}

bool startsWith (const Artwork::Entry& entry, std::initializer_list<unsigned char> signature)
{
    // A null block, or one shorter than the signature, never matches.
    if (entry.data == nullptr || entry.size < (int) signature.size())
        return false;
    return std::memcmp (entry.data, signature.begin(), signature.size()) == 0;
}

const std::initializer_list<unsigned char> pngSignature { 0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a };
const std::initializer_list<unsigned char> jpegSignature { 0xff, 0xd8, 0xff };
}   // namespace

TEST (ArtworkTable, EveryPictureDecodesToItsSizeAndFrameCount)
{
    const auto table = expectedPictures();
    std::set<int> covered;
    for (const auto& expected : table)
    {
        SCOPED_TRACE ("picture " + std::to_string ((int) expected.id));
        covered.insert ((int) expected.id);

        const auto image = Artwork::load (expected.id);
        ASSERT_TRUE (image.isValid());
        EXPECT_EQ (image.getWidth(), expected.width);
        EXPECT_EQ (image.getHeight(), expected.height);
        EXPECT_EQ (Artwork::frameCount (image), expected.frames);
    }
    // With ids running from 0 to idCount - 1, equal counts mean every id had a row in the table.
    EXPECT_EQ ((int) covered.size(), Artwork::idCount) << "a picture of the table is missing here";
}

TEST (ArtworkTable, EveryPictureHasItsOwnBlockInItsFormat)
{
    std::set<const char*> blocks;
    for (int index = 0; index < Artwork::idCount; ++index)
    {
        const auto id = static_cast<Id> (index);
        SCOPED_TRACE ("picture " + std::to_string (index));
        const auto entry = Artwork::getEntry (id);
        // Blocks are told apart by their start address, so a second picture that starts at the
        // same pointer makes the insert fail.
        EXPECT_TRUE (blocks.insert (entry.data).second) << "two pictures share one block";

        if (id == Id::presetPageBackground)
            EXPECT_TRUE (startsWith (entry, jpegSignature));
        else
            EXPECT_TRUE (startsWith (entry, pngSignature));
    }

    // JPEG has no alpha: the page background is a solid picture.
    EXPECT_FALSE (Artwork::load (Id::presetPageBackground).hasAlphaChannel());
}

TEST (ArtworkTable, NumberedPicturesMapToTheirIds)
{
    struct Case
    {
        int number;
        std::optional<Id> face;
        std::optional<Id> strip;
    };
    // Faces run up to 21 and 22 answers with the status face, strips stop after 11, and zero,
    // negative and larger numbers give no id.
    const Case cases[] = {
        { 0, std::nullopt, std::nullopt },           { 1, Id::meterFace1, Id::programStrip1 },
        { 11, Id::meterFace11, Id::programStrip11 }, { 12, Id::meterFace12, std::nullopt },
        { 21, Id::meterFace21, std::nullopt },       { 22, Id::statusFace, std::nullopt },
        { 23, std::nullopt, std::nullopt },          { -1, std::nullopt, std::nullopt },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE ("number " + std::to_string (c.number));
        EXPECT_EQ (Artwork::meterFace (c.number), c.face);
        EXPECT_EQ (Artwork::programStrip (c.number), c.strip);
    }
}

// The overlay lies over the meter face, the needle, the program strip and the clip lamps:
// it must be clear over the meter window and cover the plate everywhere else.
TEST (ArtworkOverlay, ClearOverTheMeterWindowOpaqueElsewhere)
{
    const auto overlay = Artwork::load (Id::frameOverlay);
    ASSERT_EQ (overlay.getWidth(), 1600);
    ASSERT_EQ (overlay.getHeight(), 438);
    constexpr int scale = 2;   // base units of the 800 x 219 row to pixels

    // Base coordinates are scaled and truncated to a pixel, so (400, 70) reads pixel (800, 140).
    auto alphaAt = [&] (float baseX, float baseY)
    { return overlay.getPixelAt ((int) (baseX * scale), (int) (baseY * scale)).getAlpha(); };

    // In the meter window (323..477, 26..115): the middle, near its corners, the program
    // strip's text and both clip lamps.
    const juce::Point<float> clear[] = {
        { 400.0f, 70.0f },  { 331.0f, 34.0f },  { 469.0f, 34.0f },  { 331.0f, 110.0f },
        { 469.0f, 110.0f }, { 360.0f, 109.0f }, { 442.0f, 109.0f }, { 463.0f, 109.0f }
    };
    for (const auto point : clear)
        EXPECT_EQ (alphaAt (point.x, point.y), 0) << "at " << point.x << ", " << point.y;

    // Outside the window and its bezel every pixel covers the plate.
    const auto bezel = juce::Rectangle<int> (318 * scale, 22 * scale, 164 * scale, 100 * scale);
    int seeThrough = 0;
    for (int y = 0; y < overlay.getHeight(); ++y)
        for (int x = 0; x < overlay.getWidth(); ++x)
            if (! bezel.contains (x, y) && overlay.getPixelAt (x, y).getAlpha() != 255)
                ++seeThrough;
    // Every see-through pixel is counted rather than stopping at the first, so the failure shows
    // how large the gap is.
    EXPECT_EQ (seeThrough, 0);
}

// The renditions stand in for their strip at the GUI sizes the window draws them at: their
// frames must be the strip's own, in its order, reduced the way the window reduces frames.
TEST (ArtworkRenditions, AreTheStripReducedFrameByFrame)
{
    struct Case
    {
        Id strip;
        int frames;
        std::vector<int> sides;
    };
    const Case cases[] = {
        { Id::knobStrip, 180, { 66, 120 } },
        { Id::modeKnobStrip, 12, { 66, 120 } },
        { Id::loadSpinner, 150, { 165 } },
    };
    for (const auto& c : cases)
    {
        const auto full = Artwork::load (c.strip);
        ASSERT_EQ (Artwork::frameCount (full), c.frames);
        for (const int side : c.sides)
        {
            SCOPED_TRACE ("picture " + std::to_string ((int) c.strip) + " at " + std::to_string (side));
            // Each listed side must have a rendition of its own, or there is nothing to compare.
            const auto id = Artwork::stripAtFrameSide (c.strip, side);
            ASSERT_TRUE (id.has_value());
            const auto rendition = Artwork::load (*id);
            // The expected frames come from reducing the full strip with the same call the window
            // uses at these sizes.
            const auto expected = Resampling::strip (full, c.frames, side);
            ASSERT_EQ (rendition.getBounds(), expected.getBounds());

            // PNG keeps colours unpremultiplied, so pixels come back a step or two off.
            int largestDifference = 0;
            for (int y = 0; y < expected.getHeight(); ++y)
                for (int x = 0; x < expected.getWidth(); ++x)
                {
                    const auto a = rendition.getPixelAt (x, y).getPixelARGB();
                    const auto b = expected.getPixelAt (x, y).getPixelARGB();
                    for (const auto difference : { a.getRed() - b.getRed(), a.getGreen() - b.getGreen(),
                                                   a.getBlue() - b.getBlue(), a.getAlpha() - b.getAlpha() })
                        largestDifference = std::max (largestDifference, std::abs (difference));
                }
            // Up to 2 in any channel of any pixel passes; a larger difference points to another
            // reduction or another frame order.
            EXPECT_LE (largestDifference, 2);
        }
    }
}

TEST (ArtworkRenditions, AStripIsFoundByTheSideOfItsFrames)
{
    struct Case
    {
        Id strip;
        int side;
        std::optional<Id> found;
    };
    // The strip's own frame side gives the strip itself; sides without a rendition, zero included,
    // and pictures that are not strips give nullopt.
    const Case cases[] = {
        { Id::knobStrip, 250, Id::knobStrip },
        { Id::knobStrip, 66, Id::knobStrip66 },
        { Id::knobStrip, 120, Id::knobStrip120 },
        { Id::knobStrip, 121, std::nullopt },
        { Id::knobStrip, 0, std::nullopt },
        { Id::modeKnobStrip, 66, Id::modeKnobStrip66 },
        { Id::modeKnobStrip, 120, Id::modeKnobStrip120 },
        { Id::loadSpinner, 300, Id::loadSpinner },
        { Id::loadSpinner, 165, Id::loadSpinner165 },
        { Id::loadSpinner, 66, std::nullopt },
        { Id::frontPlate, 1600, std::nullopt },   // no strip
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE ("picture " + std::to_string ((int) c.strip) + " at " + std::to_string (c.side));
        EXPECT_EQ (Artwork::stripAtFrameSide (c.strip, c.side), c.found);
    }
}

TEST (ArtworkDecode, ShortOrForeignBlocksGiveAnEmptyImage)
{
    const auto png = Artwork::getEntry (Id::bypassLampLit);
    ASSERT_GT (png.size, 64);
    const std::vector<unsigned char> garbage (256, 0x5a);
    std::vector<unsigned char> damaged (png.data, png.data + png.size);
    // Flipping one bit in the middle keeps the length and the signature, so only the content is
    // damaged.
    damaged[damaged.size() / 2] ^= 0x40;

    struct Case
    {
        const char* what;
        const void* data;
        std::size_t size;
    };
    // Each case must come back as a null image, the null pointers and the zero size included.
    const Case cases[] = {
        { "no data", nullptr, 0 },
        { "null pointer with a size", nullptr, 100 },
        { "empty block", png.data, 0 },
        { "four bytes of a real picture", png.data, 4 },
        { "bytes no decoder knows", garbage.data(), garbage.size() },
        { "a PNG cut short", png.data, (std::size_t) png.size - 20 },
        { "a PNG with a damaged byte", damaged.data(), damaged.size() },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EXPECT_TRUE (Artwork::decode (c.data, c.size).isNull());
    }

    // The complete block of the same picture does decode, so the cases above test the length.
    EXPECT_TRUE (Artwork::decode (png.data, (std::size_t) png.size).isValid());
}

TEST (ArtworkDecode, FrameCountOfAnEmptyImageIsZero)
{
    // An empty image counts zero frames, and a 10 x 25 image counts two, with its last 5 rows
    // dropped.
    EXPECT_EQ (Artwork::frameCount ({}), 0);
    EXPECT_EQ (Artwork::frameCount (juce::Image (juce::Image::ARGB, 10, 25, true)), 2);   // a partial frame is no frame
}

TEST (ArtworkShared, KnobStripIsDecodedOncePerProcess)
{
    // Several threads asking at once all get the pixels of one decode.
    std::vector<juce::Image> results (4);
    std::vector<std::thread> threads;
    // Four threads ask at once, so some may ask while the first decode is still running.
    for (auto& result : results)
        threads.emplace_back ([&result] { result = Artwork::loadShared (Id::knobStrip); });
    for (auto& thread : threads)
        thread.join();

    const auto first = Artwork::loadShared (Id::knobStrip);
    ASSERT_TRUE (first.isValid());
    EXPECT_EQ (Artwork::frameCount (first), 180);
    // An equal pixel data pointer means the same decoded storage, not merely equal pixels.
    for (const auto& result : results)
        EXPECT_EQ (result.getPixelData(), first.getPixelData());

    // A plain load is a picture of its own.
    EXPECT_NE (Artwork::load (Id::knobStrip).getPixelData(), first.getPixelData());
}
