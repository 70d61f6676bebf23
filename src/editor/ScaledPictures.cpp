#include "ScaledPictures.h"

#include <deque>

namespace
{
// Freed when JUCE shuts down, with the other pictures, not by a static destructor.
class Cache : private juce::DeletedAtShutdown
{
public:
    Cache() = default;
    ~Cache() override { clearSingletonInstance(); }

    const juce::Image& get (const juce::Image& picture, int width, int height)
    {
        for (const auto& entry : entries)
            if (entry.source == picture && entry.scaled.getWidth() == width && entry.scaled.getHeight() == height)
                return entry.scaled;

        // The source is kept with its copy, so its pixels cannot be reused by another picture.
        if (entries.size() >= maxEntries)
            entries.pop_front();
        entries.push_back ({ picture, picture.rescaled (width, height, juce::Graphics::highResamplingQuality) });
        return entries.back().scaled;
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
} // namespace

void ScaledPictures::draw (juce::Graphics& g, const juce::Image& picture, int x, int y, int width, int height)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (! picture.isValid() || width <= 0 || height <= 0)
        return;

    if (picture.getWidth() == width && picture.getHeight() == height)
        g.drawImageAt (picture, x, y);
    else
        g.drawImageAt (Cache::getInstance()->get (picture, width, height), x, y);
}
