#pragma once

#include "WindowPictures.h"

#include <functional>
#include <memory>

// Prepares a window's pictures for its size on one of the instance's workers, and hands each
// set to the window on the message thread as soon as it is ready: the spinner when the
// loading view will show for a while, the panel, the preset page's background once the page
// has been opened. When the window wants another size or another set while the worker runs,
// the worker drops what has become useless after the picture it is decoding and goes on with
// what is wanted then; the message thread never decodes and never waits for it. A set counts
// as served once the window took it: one it dropped, for it came after the window left its
// size, is served again when the window returns to that size.
//
// The worker holds nothing of the window: it hands over through the deliveries it was given,
// which reach the window through a safe pointer on the message thread, so closing the window
// does not wait for it. Message thread only, apart from the worker itself.
class PictureLoader
{
public:
    // What the window shows at its current size.
    struct Wish
    {
        WindowPictures::Sizes sizes;
        bool spinner = false;
        bool presetBackground = false;

        bool operator== (const Wish& other) const noexcept;
        bool operator!= (const Wish& other) const noexcept { return ! operator== (other); }
    };

    // Called on the message thread, with the set of the size the window wanted when it was
    // built; each returns false when the window dropped the set for a size it has left.
    struct Deliveries
    {
        std::function<bool (std::shared_ptr<const WindowPictures::Panel>)> panel;
        std::function<bool (std::shared_ptr<const WindowPictures::Spinner>)> spinner;
        std::function<bool (std::shared_ptr<const WindowPictures::PresetBackground>)> presetBackground;
    };

    // Starts a worker with the body given; false when none could start.
    using StartWorker = std::function<bool (std::function<void()>)>;

    PictureLoader (StartWorker startWorker, Deliveries deliveries);
    ~PictureLoader();

    // Starts the worker unless it runs already or the window took every set of this wish.
    // Without a worker the pictures are prepared here, so that the window still opens.
    void want (const Wish& wish);

    // Nothing more is handed over; a running worker stops after the picture it is decoding.
    void close();

    // What the loader and its worker share; declared here for the worker's helpers alone.
    struct Shared;

private:
    static void work (const std::shared_ptr<Shared>& shared);
    static void serve (const std::shared_ptr<Shared>& shared, const Wish& wish);

    const StartWorker startWorker;
    const std::shared_ptr<Shared> shared;

    JUCE_DECLARE_NON_COPYABLE (PictureLoader)
};
