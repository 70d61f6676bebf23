/*
 * Holds a vertical filmstrip and the size of one frame, maps the slider's value linearly onto a
 * frame index, and paints that frame stretched to the knob's bounds through
 * ScaledPictures::drawFrame.
 */
#include "Knob.h"

#include "ScaledPictures.h"

Knob::Knob (int knobIndex) : index (knobIndex)
{
}

void Knob::setFilmstrip (const juce::Image& image, int frameCount)
{
    filmstrip = image;
    // A strip shorter than its frame count would give frames of zero height, so numFrames becomes
    // 0 and paint draws nothing.
    if (! image.isValid() || frameCount < 1 || image.getHeight() / frameCount < 1)
    {
        numFrames = 0;
        return;
    }

    numFrames = frameCount;
    frameWidth = image.getWidth();
    frameHeight = image.getHeight() / frameCount;
}

int Knob::getFrameIndex() const noexcept
{
    const auto span = getMaximum() - getMinimum();
    if (numFrames < 1 || ! (span > 0.0))
        return 0;

    // The fraction is truncated toward zero. With 101 frames on a range from 0 to 1, the value 0.5
    // gives 0.5·100, which is frame 50. The top of the range gives frame numFrames - 1.
    const auto frame = (int) ((getValue() - getMinimum()) / span * (numFrames - 1));
    return juce::jlimit (0, numFrames - 1, frame);
}

void Knob::paint (juce::Graphics& g)
{
    if (! filmstrip.isValid() || numFrames < 1)
        return;

    // Resampling the 250-pixel frame on every paint took a third of the window's painting.
    ScaledPictures::drawFrame (g, filmstrip, { 0, getFrameIndex() * frameHeight, frameWidth, frameHeight }, 0, 0,
                               getWidth(), getHeight());
}
