#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

class VellmorinProcessor;

// The plug-in window. The host creates and deletes it; it shows the processor's controls
// and never frees the processor's shared objects.
class VellmorinEditor : public juce::AudioProcessorEditor
{
public:
    explicit VellmorinEditor (VellmorinProcessor& processor);
    ~VellmorinEditor() override;

    void paint (juce::Graphics& g) override;

private:
    static constexpr int baseWidth = 800;
    static constexpr int baseHeight = 219;

    VellmorinProcessor& processor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VellmorinEditor)
};
