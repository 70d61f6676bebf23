#pragma once

#include "WindowPictures.h"

#include <cstddef>
#include <memory>

// The window pictures of the process, one panel, spinner and preset background per size.
// The first window to ask for a size builds it while any other that asks for the same waits
// and then shares it: pictures are decoded once per process and size. A set lives while a
// window holds it; the panel last asked for also stays once its windows have closed, so that
// the next window opens at once. The spinner and the background, which a window shows only
// now and then, go with the last window holding them. Any thread; a call that builds blocks
// while it decodes, so only the picture loader's thread builds.
namespace WindowPictureCache
{
// The set of that size, built when there is none; nothing when the build was stopped.
std::shared_ptr<const WindowPictures::Panel> panel (const WindowPictures::Sizes& sizes,
                                                    const WindowPictures::StopCheck& stop);
std::shared_ptr<const WindowPictures::Spinner> spinner (int side, const WindowPictures::StopCheck& stop);
std::shared_ptr<const WindowPictures::PresetBackground> presetBackground (juce::Point<int> size,
                                                                          const WindowPictures::StopCheck& stop);

// The pixels of every set alive in the process.
std::size_t heldBytes();
}   // namespace WindowPictureCache
