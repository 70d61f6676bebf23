// The window's pictures for one GUI size: each at the pixels the window draws it into, the
// filmstrips with all their frames, one set per size for the whole process, and the loader
// that hands each set over to its window until the window has taken it.
#include "MessagePump.h"
#include "TestWaits.h"
#include "core/Artwork.h"
#include "editor/PictureLoader.h"
#include "editor/WindowPictureCache.h"
#include "editor/WindowPictures.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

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
}   // namespace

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

namespace
{
// Long enough for a spinner and a panel decoded under the sanitizers on a loaded machine.
constexpr int handOverLimitMs = 150000;

// The window's side of the hand-over, as the editor takes sets: one of the size it shows is
// taken, one of a size it has left is dropped. Message thread.
struct PictureWindow
{
    WindowPictures::Sizes sizes;
    bool wantsSpinner = false;
    std::shared_ptr<const WindowPictures::Panel> panel;
    std::shared_ptr<const WindowPictures::Spinner> spinner;
    int dropped = 0;

    PictureLoader::Wish wish() const { return { sizes, wantsSpinner, false }; }

    PictureLoader::Deliveries deliveries()
    {
        PictureLoader::Deliveries deliveries;
        deliveries.panel = [this] (std::shared_ptr<const WindowPictures::Panel> set)
        { return take (panel, set, set->sizes == sizes); };
        deliveries.spinner = [this] (std::shared_ptr<const WindowPictures::Spinner> set)
        { return take (spinner, set, set->side == sizes.spinnerSide); };
        deliveries.presetBackground = [] (std::shared_ptr<const WindowPictures::PresetBackground>) { return true; };
        return deliveries;
    }

    bool hasPanelOfItsSize() const { return panel != nullptr && panel->sizes == sizes; }
    bool hasSpinnerOfItsSize() const { return spinner != nullptr && spinner->side == sizes.spinnerSide; }

private:
    template <typename Set>
    bool take (std::shared_ptr<const Set>& held, std::shared_ptr<const Set> set, bool fits)
    {
        if (! fits)
        {
            ++dropped;
            return false;
        }
        held = std::move (set);
        return true;
    }
};

// The loader's workers, each on a thread of its own; while held, a worker the loader starts
// waits until the test lets it run. Every thread is joined before the test ends.
class LoaderWorkers
{
public:
    ~LoaderWorkers()
    {
        release();
        joinAll();
    }

    PictureLoader::StartWorker starter()
    {
        return [this] (std::function<void()> body)
        {
            if (holding)
                waiting.push_back (std::move (body));
            else
                threads.emplace_back (std::move (body));
            return true;
        };
    }

    void hold() { holding = true; }

    void release()
    {
        holding = false;
        for (auto& body : waiting)
            threads.emplace_back (std::move (body));
        waiting.clear();
    }

    void joinAll()
    {
        for (auto& thread : threads)
            thread.join();
        threads.clear();
    }

private:
    bool holding = false;
    std::vector<std::function<void()>> waiting;
    std::vector<std::thread> threads;
};

// Asks until the condition holds, doing the step between questions; false past the limit.
bool until (const std::function<bool()>& condition, const std::function<void()>& step)
{
    return TestWaits::waitUntil (condition, handOverLimitMs, step);
}

// Without running the message loop, so that nothing is handed over meanwhile.
bool waitUntil (const std::function<bool()>& condition)
{
    return until (condition, [] { std::this_thread::sleep_for (std::chrono::milliseconds (1)); });
}

bool runMessagesUntil (const std::function<bool()>& condition)
{
    return until (condition, [] { MessagePump::runFor (10); });
}

// The window asks again on every turn of its timer, as the editor does.
bool windowGets (PictureLoader& loader, const PictureWindow& window, const std::function<bool()>& got)
{
    return until (got,
                  [&]
                  {
                      loader.want (window.wish());
                      MessagePump::runFor (10);
                  });
}

// Keeps the cache's panel builds waiting: a build of a size of its own holds the panels'
// building turn until let go, and then stops and keeps nothing.
class PanelBuildsHeld
{
public:
    explicit PanelBuildsHeld (const WindowPictures::Sizes& sizes)
        : thread (
            [this, sizes]
            {
                WindowPictureCache::panel (sizes,
                                           [this]
                                           {
                                               holding = true;
                                               waitUntil ([this] { return letGo.load(); });
                                               return true;
                                           });
            })
    {
    }

    ~PanelBuildsHeld() { letGoNow(); }

    bool hold() const
    {
        return waitUntil ([this] { return holding.load(); });
    }

    void letGoNow()
    {
        letGo = true;
        if (thread.joinable())
            thread.join();
    }

private:
    std::atomic<bool> holding { false }, letGo { false };
    std::thread thread;
};

// A window and the loader that serves it through workers the test can hold.
class PictureLoaderTest : public ::testing::Test
{
protected:
    // The window changes to a size and asks for its set, as the editor does on a resize.
    void windowAsksAt (const WindowPictures::Sizes& sizes)
    {
        window.sizes = sizes;
        loader.want (window.wish());
    }

    LoaderWorkers workers;
    PictureWindow window;
    PictureLoader loader { workers.starter(), window.deliveries() };
};
}   // namespace

// The window leaves a size after its set was sent and before it arrived, so it drops the
// set; it returns to that size while the worker is on its way to the other one. The set
// comes again, however often the window asks.
TEST_F (PictureLoaderTest, ASizeTheWindowReturnsToGetsItsSetAfterDroppingIt)
{
    const auto first = layoutSizesAt (0.1f), second = layoutSizesAt (0.15f);

    windowAsksAt (first);
    workers.joinAll();   // the set of the first size is sent and waits on the message thread

    workers.hold();
    windowAsksAt (second);
    ASSERT_TRUE (runMessagesUntil ([&] { return window.dropped == 1; }));
    EXPECT_EQ (window.panel, nullptr);

    windowAsksAt (first);
    workers.release();
    EXPECT_TRUE (windowGets (loader, window, [&] { return window.hasPanelOfItsSize(); }))
        << "the set of the size the window returned to never came";
    loader.close();
}

// The same while the worker still serves the size the window returns to: the spinner it
// sent first is dropped, and the panel it builds then is not the whole set.
TEST_F (PictureLoaderTest, ASetDroppedWhileItsSizeIsStillBeingServedComesAgain)
{
    const auto sizes = layoutSizesAt (0.1f), other = layoutSizesAt (0.15f);
    window.wantsSpinner = true;

    PanelBuildsHeld panelBuilds (layoutSizesAt (0.55f));
    ASSERT_TRUE (panelBuilds.hold());
    const auto bytesBefore = WindowPictureCache::heldBytes();
    windowAsksAt (sizes);   // sends the spinner, then waits for its turn to build the panel
    ASSERT_TRUE (waitUntil ([&] { return WindowPictureCache::heldBytes() > bytesBefore; })) << "no spinner was built";

    windowAsksAt (other);
    ASSERT_TRUE (runMessagesUntil ([&] { return window.dropped == 1; }));
    EXPECT_EQ (window.spinner, nullptr);

    windowAsksAt (sizes);
    panelBuilds.letGoNow();
    EXPECT_TRUE (
        windowGets (loader, window, [&] { return window.hasPanelOfItsSize() && window.hasSpinnerOfItsSize(); }))
        << "panel " << window.hasPanelOfItsSize() << ", spinner " << window.hasSpinnerOfItsSize();
    loader.close();
}
