// The window's pictures for one GUI size: each at the pixels the window draws it into, the
// filmstrips with all their frames, and one set per size for the whole process.
#include "core/Artwork.h"
#include "editor/WindowPictureCache.h"
#include "editor/WindowPictures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace
{
constexpr int knobFrames = 180, modeFrames = 12, spinnerFrames = 150;
constexpr int knobFullSide = 250, spinnerFullSide = 300;

// The rectangles of the editor's layout at a GUI size s: base + base·s.
WindowPictures::Sizes layoutSizesAt (float guiSize)
{
    const auto scaled = [guiSize] (int base) { return (int) ((float) base * guiSize + (float) base); };
    WindowPictures::Sizes sizes;
    sizes.panel = { scaled (800), scaled (219) };
    sizes.face = { scaled (154), scaled (89) };
    sizes.programStrip = { scaled (154), scaled (15) };
    sizes.presetBackground = { scaled (1280), scaled (800) };
    sizes.knobSide = scaled (60);
    sizes.spinnerSide = scaled (150);
    return sizes;
}

juce::Point<int> pixelSizeOf (const juce::Image& image)
{
    return { image.getWidth(), image.getHeight() };
}

const WindowPictures::StopCheck neverStop = [] { return false; };

// A stop check that says "stop" from its n-th question on, and counts the questions.
struct StopAfter
{
    int questionsBeforeStop;
    int asked = 0;

    WindowPictures::StopCheck check()
    {
        return [this] { return ++asked > questionsBeforeStop; };
    }
};
} // namespace

// The default size (renditions embedded for it), a size between (reduced from the full
// strips) and the largest (strips drawn larger than their frames stay as they are, and the
// window enlarges the frames it shows).
TEST (WindowPictures, EachPictureHasTheSizeTheWindowDrawsItAtAndEveryFrame)
{
    for (const float guiSize : { 0.1f, 0.5f, 5.0f })
    {
        SCOPED_TRACE ("GUI size " + std::to_string (guiSize));
        const auto sizes = layoutSizesAt (guiSize);
        const auto panel = WindowPictures::buildPanel (sizes, neverStop);
        ASSERT_NE (panel, nullptr);
        EXPECT_EQ (panel->sizes, sizes);
        EXPECT_EQ (pixelSizeOf (panel->frontPlate), sizes.panel);
        EXPECT_EQ (pixelSizeOf (panel->frame), sizes.panel);
        EXPECT_EQ (pixelSizeOf (panel->noDevice), juce::Point<int> (sizes.spinnerSide, sizes.spinnerSide));
        for (int face = 1; face <= Artwork::meterFaceCount + 1; ++face)
            EXPECT_EQ (pixelSizeOf (panel->faces[(size_t) face]), sizes.face) << "face " << face;
        for (int strip = 1; strip <= Artwork::programStripCount; ++strip)
            EXPECT_EQ (pixelSizeOf (panel->programStrips[(size_t) strip]), sizes.programStrip) << "strip " << strip;

        const int knobSide = std::min (sizes.knobSide, knobFullSide);
        EXPECT_EQ (panel->knob.getWidth(), knobSide);
        EXPECT_EQ (Artwork::frameCount (panel->knob), knobFrames);
        EXPECT_EQ (panel->modeKnob.getWidth(), knobSide);
        EXPECT_EQ (Artwork::frameCount (panel->modeKnob), modeFrames);

        const auto spinner = WindowPictures::buildSpinner (sizes.spinnerSide, neverStop);
        ASSERT_NE (spinner, nullptr);
        EXPECT_EQ (spinner->strip.getWidth(), std::min (sizes.spinnerSide, spinnerFullSide));
        EXPECT_EQ (Artwork::frameCount (spinner->strip), spinnerFrames);
    }
}

// Drawn at most at its own size the background is reduced to that size; drawn larger it
// stays as it is, and the page stretches it.
TEST (WindowPictures, ThePresetBackgroundIsReducedButNeverEnlarged)
{
    const auto full = Artwork::load (Artwork::Id::presetPageBackground);
    for (const float guiSize : { 0.1f, 1.0f, 5.0f })
    {
        SCOPED_TRACE ("GUI size " + std::to_string (guiSize));
        const auto wanted = layoutSizesAt (guiSize).presetBackground;
        const auto background = WindowPictures::buildPresetBackground (wanted, neverStop);
        ASSERT_NE (background, nullptr);
        const bool fits = wanted.x <= full.getWidth() && wanted.y <= full.getHeight();
        EXPECT_EQ (pixelSizeOf (background->picture), fits ? wanted : pixelSizeOf (full));
    }
}

// A window closed or resized while its pictures are built gets no half-built set.
TEST (WindowPictures, AStoppedBuildGivesNothing)
{
    for (const int questionsBeforeStop : { 0, 1, 3, 10 })
    {
        SCOPED_TRACE ("stopped after " + std::to_string (questionsBeforeStop) + " pictures");
        StopAfter stop { questionsBeforeStop };
        EXPECT_EQ (WindowPictures::buildPanel (layoutSizesAt (0.1f), stop.check()), nullptr);
        EXPECT_EQ (stop.asked, questionsBeforeStop + 1);   // it ended at the first "stop"
    }
    EXPECT_EQ (WindowPictures::buildSpinner (165, [] { return true; }), nullptr);
    EXPECT_EQ (WindowPictures::buildPresetBackground ({ 10, 10 }, [] { return true; }), nullptr);
}

// Two windows of one size share one set, decoded once; a spinner nobody holds is let go,
// while the panel last asked for stays for the next window.
TEST (WindowPictureCache, OneSetPerSizeSharedAndLetGoWhenNobodyHoldsIt)
{
    const auto sizes = layoutSizesAt (0.1f);
    StopAfter firstBuild { 1000 };
    auto panel = WindowPictureCache::panel (sizes, firstBuild.check());
    ASSERT_NE (panel, nullptr);
    EXPECT_GT (firstBuild.asked, 0);

    StopAfter again { 1000 };
    EXPECT_EQ (WindowPictureCache::panel (sizes, again.check()), panel);
    EXPECT_EQ (again.asked, 0) << "the second window decoded the pictures again";

    auto spinner = WindowPictureCache::spinner (sizes.spinnerSide, neverStop);
    ASSERT_NE (spinner, nullptr);
    EXPECT_EQ (WindowPictureCache::heldBytes(), panel->bytes() + spinner->bytes());

    const auto panelBytes = panel->bytes();
    panel.reset();
    spinner.reset();
    EXPECT_EQ (WindowPictureCache::heldBytes(), panelBytes);

    StopAfter reopened { 1000 };
    EXPECT_NE (WindowPictureCache::panel (sizes, reopened.check()), nullptr);
    EXPECT_EQ (reopened.asked, 0) << "the panel last asked for was not kept";

    // A panel of another size takes the place of the one kept.
    const auto otherSize = WindowPictureCache::panel (layoutSizesAt (0.2f), neverStop);
    ASSERT_NE (otherSize, nullptr);
    EXPECT_EQ (WindowPictureCache::heldBytes(), otherSize->bytes());
}

// A build stopped half-way leaves nothing behind: the next window of that size builds again.
TEST (WindowPictureCache, AStoppedBuildIsNotKept)
{
    const auto sizes = layoutSizesAt (0.3f);
    EXPECT_EQ (WindowPictureCache::panel (sizes, [] { return true; }), nullptr);
    StopAfter next { 1000 };
    EXPECT_NE (WindowPictureCache::panel (sizes, next.check()), nullptr);
    EXPECT_GT (next.asked, 0);
}
