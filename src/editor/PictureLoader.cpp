#include "PictureLoader.h"

#include "WindowPictureCache.h"

#include <juce_events/juce_events.h>

#include <mutex>
#include <optional>

struct PictureLoader::Shared
{
    explicit Shared (Deliveries d) : deliveries (std::move (d)) {}

    std::mutex lock;
    Wish wanted;
    std::optional<Wish> served;    // the last wish the worker went through and the window kept
    std::optional<Wish> serving;   // the wish the worker goes through now
    bool servingDropped = false;   // a set of it was dropped meanwhile
    bool running = false;
    bool closed = false;
    const Deliveries deliveries;

    // Whether a set of this wish is still of use, asked between pictures.
    bool stillWanted (const std::function<bool (const Wish&)>& fits)
    {
        const std::lock_guard<std::mutex> hold (lock);
        return ! closed && fits (wanted);
    }

    // The window dropped a set of this wish, for it had left that size by then. The wish is
    // served again when the window returns to it, even while the worker goes through it now:
    // the window may have left and come back before the worker ends.
    void forget (const Wish& wish)
    {
        const std::lock_guard<std::mutex> hold (lock);
        if (served == wish)
            served.reset();
        if (serving == wish)
            servingDropped = true;
    }
};

namespace
{
// On the message thread; a loader closed by then hands over nothing.
template <typename Set>
void handPicturesOver (const std::shared_ptr<PictureLoader::Shared>& shared, const PictureLoader::Wish& wish,
                       const std::function<bool (std::shared_ptr<const Set>)>& deliver, std::shared_ptr<const Set> set)
{
    const auto open = [shared] { return shared->stillWanted ([] (const PictureLoader::Wish&) { return true; }); };
    if (set == nullptr || ! deliver || ! open())
        return;

    juce::MessageManager::callAsync (
        [shared, wish, deliver, set, open]
        {
            if (open() && ! deliver (set))
                shared->forget (wish);
        });
}
}   // namespace

bool PictureLoader::Wish::operator== (const Wish& other) const noexcept
{
    return sizes == other.sizes && spinner == other.spinner && presetBackground == other.presetBackground;
}

PictureLoader::PictureLoader (StartWorker start, Deliveries deliveries)
    : startWorker (std::move (start)),
      shared (std::make_shared<Shared> (std::move (deliveries)))
{
}

PictureLoader::~PictureLoader()
{
    close();
}

void PictureLoader::close()
{
    const std::lock_guard<std::mutex> hold (shared->lock);
    shared->closed = true;
}

void PictureLoader::want (const Wish& wish)
{
    {
        const std::lock_guard<std::mutex> hold (shared->lock);
        shared->wanted = wish;
        if (shared->closed || shared->running || shared->served == wish)
            return;
        shared->running = true;
    }

    if (! startWorker ([state = shared] { work (state); }))
        work (shared);
}

// Serves the wish of the moment until it has served the latest one, then ends; a wish made
// while it ends starts a worker of its own, for `running` changes under the same lock.
void PictureLoader::work (const std::shared_ptr<Shared>& shared)
{
    for (;;)
    {
        Wish wish;
        {
            const std::lock_guard<std::mutex> hold (shared->lock);
            if (shared->closed || shared->served == shared->wanted)
            {
                shared->running = false;
                return;
            }
            wish = shared->wanted;
            shared->serving = wish;
            shared->servingDropped = false;
        }

        serve (shared, wish);

        const std::lock_guard<std::mutex> hold (shared->lock);
        if (shared->wanted == wish && ! shared->servingDropped)
            shared->served = wish;
        shared->serving.reset();
    }
}

// The spinner first: it shows while the rest loads. A set already built for the size is
// taken from the cache at once, so serving a wish again costs nothing but the hand-over.
void PictureLoader::serve (const std::shared_ptr<Shared>& shared, const Wish& wish)
{
    const auto sameSizes = [&wish] (const Wish& now) { return now.sizes == wish.sizes; };
    const auto& deliveries = shared->deliveries;

    if (wish.spinner)
        handPicturesOver (
            shared, wish, deliveries.spinner,
            WindowPictureCache::spinner (
                wish.sizes.spinnerSide, [&]
                { return ! shared->stillWanted ([&] (const Wish& now) { return sameSizes (now) && now.spinner; }); }));

    handPicturesOver (shared, wish, deliveries.panel,
                      WindowPictureCache::panel (wish.sizes, [&] { return ! shared->stillWanted (sameSizes); }));

    if (wish.presetBackground)
        handPicturesOver (shared, wish, deliveries.presetBackground,
                          WindowPictureCache::presetBackground (
                              wish.sizes.presetBackground,
                              [&] {
                                  return ! shared->stillWanted ([&] (const Wish& now)
                                                                { return sameSizes (now) && now.presetBackground; });
                              }));
}
