/*
 * Two process-wide singletons, created on first use and freed by DeletedAtShutdown, hold resampled
 * copies. Cache keeps whole pictures in order of insertion, at most 64 of them, and drops the
 * oldest. FrameCache keeps filmstrip frames, least recently drawn first, within frameBudgetBytes.
 * draw and drawFrame draw straight from the source when the sizes already match, and otherwise
 * take the copy from the matching cache, which resamples on a miss. forgetUnusedPictures counts
 * how many entries of both caches hold each source's pixels, then drops every entry whose source
 * has no holder outside the caches.
 */
#include "ScaledPictures.h"

#include "core/Resampling.h"

#include <deque>
#include <iterator>
#include <list>
#include <map>
#include <tuple>

namespace
{
// How many references to each picture's pixels the caches hold: a picture whose every
// reference is the caches' own is shown by nobody any more.
using CacheReferences = std::map<const juce::ImagePixelData*, int>;

// The count must come from both caches. A strip held by one Cache entry and one FrameCache entry
// has a reference count of 2 and counts 2 here, so it is dropped. Counting one cache alone would
// give 1 < 2 and keep it.
bool onlyTheCachesHold (const juce::Image& source, const CacheReferences& references)
{
    const auto found = references.find (source.getPixelData());
    return found != references.end() && found->second >= source.getReferenceCount();
}

// Freed when JUCE shuts down, with the other pictures, not by a static destructor.
class Cache : private juce::DeletedAtShutdown
{
public:
    Cache() = default;
    // Clearing the singleton pointer makes getInstanceWithoutCreating return null once shutdown
    // has deleted the cache.
    ~Cache() override { clearSingletonInstance(); }

    const juce::Image& get (const juce::Image& picture, int width, int height)
    {
        // The search is linear over at most 64 entries and matches the same shared pixels at the
        // same size. A hit does not move its entry, so eviction goes by order of insertion, not of
        // use.
        for (const auto& entry : entries)
            if (entry.source == picture && entry.scaled.getWidth() == width && entry.scaled.getHeight() == height)
                return entry.scaled;

        // The source is kept with its copy, so its pixels cannot be reused by another picture.
        if (entries.size() >= maxEntries)
            entries.pop_front();
        entries.push_back ({ picture, Resampling::picture (picture, width, height) });
        // The reference stays valid across later push_backs. It dies when a later miss pops this
        // entry or when forgetUnused replaces the deque, so draw uses it at once.
        return entries.back().scaled;
    }

    void countReferences (CacheReferences& references) const
    {
        for (const auto& entry : entries)
            ++references[entry.source.getPixelData()];
    }

    // Builds a new deque from the entries whose source is still held outside the caches, keeping
    // their old order.
    void forgetUnused (const CacheReferences& references)
    {
        std::deque<Entry> kept;
        for (auto& entry : entries)
            if (! onlyTheCachesHold (entry.source, references))
                kept.push_back (std::move (entry));
        entries = std::move (kept);
    }

    // Counts 4 bytes per pixel of each resampled copy; the sources are not counted. For example,
    // 64 copies of 300×300 report 64·360 000 = 23 040 000 bytes.
    std::size_t heldBytes() const
    {
        std::size_t total = 0;
        for (const auto& entry : entries)
            total += (std::size_t) entry.scaled.getWidth() * (std::size_t) entry.scaled.getHeight() * 4;
        return total;
    }

    JUCE_DECLARE_SINGLETON_SINGLETHREADED_MINIMAL (Cache)

private:
    // Enough for every picture of two GUI sizes at once (plate, frame, two faces, strips, LEDs).
    static constexpr size_t maxEntries = 64;

    struct Entry
    {
        juce::Image source, scaled;
    };
    std::deque<Entry> entries;

    JUCE_DECLARE_NON_COPYABLE (Cache)
};

JUCE_IMPLEMENT_SINGLETON (Cache)
}   // namespace

void ScaledPictures::draw (juce::Graphics& g, const juce::Image& picture, int x, int y, int width, int height)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (! picture.isValid() || width <= 0 || height <= 0)
        return;

    // A picture already at the target size is drawn as it is and never enters the cache.
    if (picture.getWidth() == width && picture.getHeight() == height)
        g.drawImageAt (picture, x, y);
    else
        g.drawImageAt (Cache::getInstance()->get (picture, width, height), x, y);
}

//==============================================================================
namespace
{
// The filmstrip frames, kept as Cache keeps whole pictures but bounded by their bytes.
class FrameCache : private juce::DeletedAtShutdown
{
public:
    FrameCache() = default;
    ~FrameCache() override { clearSingletonInstance(); }

    juce::Image get (const juce::Image& strip, juce::Rectangle<int> frame, int width, int height)
    {
        // The key holds the strip's pixel pointer rather than the Image, so two Image objects that
        // share pixels hit the same entry.
        const Key key { strip.getPixelData(), frame.getX(), frame.getY(), frame.getWidth(),
                        frame.getHeight(),    width,        height };
        if (const auto found = index.find (key); found != index.end())
        {
            // A hit moves its entry to the most recently drawn end. splice keeps every list
            // iterator stored in index valid.
            entries.splice (entries.end(), entries, found->second);
            return found->second->scaled;
        }

        auto scaled = Resampling::frame (strip, frame, width, height);
        // The strip is kept with its frames, so its pixels cannot be reused by another strip.
        entries.push_back ({ key, strip, scaled });
        index.emplace (key, std::prev (entries.end()));
        bytes += bytesOf (scaled);
        // Evicts from the least recently drawn end but never the entry just added, so a single
        // frame larger than the whole budget is still kept alone. When 16 MiB are already held, a
        // new 0.5 MiB frame drops front entries until at most 16 MiB remain.
        while (bytes > ScaledPictures::frameBudgetBytes && entries.size() > 1)
        {
            bytes -= bytesOf (entries.front().scaled);
            index.erase (entries.front().key);
            entries.pop_front();
        }
        // The Image is returned by value as a handle to the same shared pixels, so it stays
        // drawable even if a later call evicts its entry.
        return scaled;
    }

    std::size_t heldBytes() const noexcept { return bytes; }

    void countReferences (CacheReferences& references) const
    {
        for (const auto& entry : entries)
            ++references[entry.strip.getPixelData()];
    }

    // Erases in place and updates bytes and index with each erased entry, so all three stay in
    // step.
    void forgetUnused (const CacheReferences& references)
    {
        for (auto entry = entries.begin(); entry != entries.end();)
        {
            if (! onlyTheCachesHold (entry->strip, references))
            {
                ++entry;
                continue;
            }
            bytes -= bytesOf (entry->scaled);
            index.erase (entry->key);
            entry = entries.erase (entry);
        }
    }

    JUCE_DECLARE_SINGLETON_SINGLETHREADED_MINIMAL (FrameCache)

private:
    // The strip's pixels, the frame's area in it, the drawn size.
    using Key = std::tuple<const juce::ImagePixelData*, int, int, int, int, int, int>;

    struct Entry
    {
        Key key;
        juce::Image strip, scaled;
    };

    static std::size_t bytesOf (const juce::Image& image)
    {
        return (std::size_t) image.getWidth() * (std::size_t) image.getHeight() * 4;
    }

    std::list<Entry> entries;   // least recently drawn first
    // Each list entry has exactly one index entry; the two are added and erased together.
    std::map<Key, std::list<Entry>::iterator> index;
    std::size_t bytes = 0;

    JUCE_DECLARE_NON_COPYABLE (FrameCache)
};

JUCE_IMPLEMENT_SINGLETON (FrameCache)
}   // namespace

void ScaledPictures::drawFrame (juce::Graphics& g, const juce::Image& strip, juce::Rectangle<int> frame, int x, int y,
                                int width, int height)
{
    JUCE_ASSERT_MESSAGE_THREAD
    frame = frame.getIntersection (strip.getBounds());
    if (! strip.isValid() || frame.isEmpty() || width <= 0 || height <= 0)
        return;

    // At its own size the frame is copied straight out of the strip without touching the cache.
    if (frame.getWidth() == width && frame.getHeight() == height)
        g.drawImage (strip, x, y, width, height, frame.getX(), frame.getY(), width, height);
    else
        g.drawImageAt (FrameCache::getInstance()->get (strip, frame, width, height), x, y);
}

// Reads without creating the singleton, so asking for the size never allocates a cache. The answer
// is 0 before the first resampled frame and after shutdown.
std::size_t ScaledPictures::frameBytes()
{
    auto* cache = FrameCache::getInstanceWithoutCreating();
    return cache != nullptr ? cache->heldBytes() : 0;
}

std::size_t ScaledPictures::heldBytes()
{
    auto* pictures = Cache::getInstanceWithoutCreating();
    return frameBytes() + (pictures != nullptr ? pictures->heldBytes() : 0);
}

void ScaledPictures::forgetUnusedPictures()
{
    JUCE_ASSERT_MESSAGE_THREAD
    auto* pictures = Cache::getInstanceWithoutCreating();
    auto* frames = FrameCache::getInstanceWithoutCreating();
    // Both caches are counted before either forgets anything, because onlyTheCachesHold needs
    // every cache reference to a source at once.
    CacheReferences references;
    if (pictures != nullptr)
        pictures->countReferences (references);
    if (frames != nullptr)
        frames->countReferences (references);
    if (pictures != nullptr)
        pictures->forgetUnused (references);
    if (frames != nullptr)
        frames->forgetUnused (references);
}
