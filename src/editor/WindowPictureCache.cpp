/*
 * Keeps one shelf per picture kind in a single process-wide holder, and each public call asks the
 * matching shelf for a size. A shelf returns a live set with an equal key, or runs the given build
 * under its build lock and stores what comes back. Entries are weak pointers, so a set lives only
 * while some caller holds it, except the panel shelf's latest set, which the shelf holds strongly.
 * heldBytes sums the live sets without creating the holder.
 */
#include "WindowPictureCache.h"

#include <mutex>
#include <utility>
#include <vector>

namespace
{
// The sets of one kind by their size. Builds run one at a time, so that a second window
// asking for a size being built waits for it rather than decoding it again; looking up and
// counting bytes never wait for a build.
template <typename Key, typename Set>
class PictureShelf
{
public:
    explicit PictureShelf (bool keepsLatest) : keepLatest (keepsLatest) {}

    template <typename Build>
    std::shared_ptr<const Set> get (const Key& key, Build&& build)
    {
        // Held across both the lookup and the build, so a second caller for the same key waits and
        // then finds the first caller's set. Builds of different keys on one shelf also wait for
        // each other.
        const std::lock_guard<std::mutex> building (buildLock);
        if (auto found = find (key))
            return found;
        // A stopped build returns null and is not stored, so the next request for that key builds
        // again.
        std::shared_ptr<const Set> built = build();
        if (built != nullptr)
            store (key, built);
        return built;
    }

    std::size_t bytes() const
    {
        const std::lock_guard<std::mutex> hold (entriesLock);
        std::size_t total = 0;
        for (const auto& entry : entries)
            if (const auto set = entry.second.lock())
                total += set->bytes();
        return total;
    }

private:
    std::shared_ptr<const Set> find (const Key& key)
    {
        const std::lock_guard<std::mutex> hold (entriesLock);
        for (const auto& entry : entries)
            if (entry.first == key)
                if (auto set = entry.second.lock())
                    return set;
        return nullptr;
    }

    void store (const Key& key, const std::shared_ptr<const Set>& set)
    {
        const std::lock_guard<std::mutex> hold (entriesLock);
        // Drops expired entries and any older entry with the same key, so each key appears at most
        // once. Example: {A live, B expired} plus a new A gives {new A}.
        std::vector<std::pair<Key, std::weak_ptr<const Set>>> alive;
        for (auto& entry : entries)
            if (! entry.second.expired() && ! (entry.first == key))
                alive.push_back (std::move (entry));
        alive.emplace_back (key, set);
        entries = std::move (alive);
        // Replacing latest frees the previous panel once no window holds it.
        if (keepLatest)
            latest = set;
    }

    const bool keepLatest;
    std::mutex buildLock;
    mutable std::mutex entriesLock;
    std::vector<std::pair<Key, std::weak_ptr<const Set>>> entries;
    std::shared_ptr<const Set> latest;
};

struct WindowPictureShelves
{
    PictureShelf<WindowPictures::Sizes, WindowPictures::Panel> panels { true };
    PictureShelf<int, WindowPictures::Spinner> spinners { false };
    PictureShelf<juce::Point<int>, WindowPictures::PresetBackground> backgrounds { false };
};

// Freed when JUCE shuts down, with the other pictures. A loader still building then keeps
// the shelves it took alive until it returns.
class WindowPictureHolder : private juce::DeletedAtShutdown
{
public:
    WindowPictureHolder() = default;
    ~WindowPictureHolder() override { clearSingletonInstance(); }

    // A caller's copy of this pointer keeps the shelves alive after the holder is deleted at
    // shutdown.
    std::shared_ptr<WindowPictureShelves> shelves = std::make_shared<WindowPictureShelves>();

    JUCE_DECLARE_SINGLETON (WindowPictureHolder, false)
    JUCE_DECLARE_NON_COPYABLE (WindowPictureHolder)
};

JUCE_IMPLEMENT_SINGLETON (WindowPictureHolder)

std::shared_ptr<WindowPictureShelves> windowPictureShelves()
{
    return WindowPictureHolder::getInstance()->shelves;
}
}   // namespace

std::shared_ptr<const WindowPictures::Panel> WindowPictureCache::panel (const WindowPictures::Sizes& sizes,
                                                                        const WindowPictures::StopCheck& stop)
{
    const auto shelves = windowPictureShelves();
    // The build runs inside get before it returns, so the captured references stay valid.
    return shelves->panels.get (sizes, [&] { return WindowPictures::buildPanel (sizes, stop); });
}

std::shared_ptr<const WindowPictures::Spinner> WindowPictureCache::spinner (int side,
                                                                            const WindowPictures::StopCheck& stop)
{
    const auto shelves = windowPictureShelves();
    return shelves->spinners.get (side, [&] { return WindowPictures::buildSpinner (side, stop); });
}

std::shared_ptr<const WindowPictures::PresetBackground>
    WindowPictureCache::presetBackground (juce::Point<int> size, const WindowPictures::StopCheck& stop)
{
    const auto shelves = windowPictureShelves();
    return shelves->backgrounds.get (size, [&] { return WindowPictures::buildPresetBackground (size, stop); });
}

std::size_t WindowPictureCache::heldBytes()
{
    // Asking for the size never creates the holder: before the first picture or after shutdown
    // this gives 0.
    auto* holder = WindowPictureHolder::getInstanceWithoutCreating();
    if (holder == nullptr)
        return 0;
    const auto shelves = holder->shelves;
    return shelves->panels.bytes() + shelves->spinners.bytes() + shelves->backgrounds.bytes();
}
