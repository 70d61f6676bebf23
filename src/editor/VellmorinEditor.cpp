#include "VellmorinEditor.h"

#include "core/GlobalData.h"
#include "core/VellmorinProcessor.h"

namespace
{
int scaled (int base, float guiSize)
{
    return (int) ((float) base + (float) base * guiSize);
}
} // namespace

VellmorinEditor::VellmorinEditor (VellmorinProcessor& owner)
    : juce::AudioProcessorEditor (owner), processor (owner)
{
    const auto guiSize = processor.GetGlobalData()->GetGuiSize();
    setSize (scaled (baseWidth, guiSize), scaled (baseHeight, guiSize));
}

VellmorinEditor::~VellmorinEditor()
{
    processor.SetEditorClosed();
}

void VellmorinEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff1d1f22));
    g.setColour (juce::Colour (0xffd8d2c4));
    g.setFont (juce::Font ((float) getHeight() * 0.12f, juce::Font::bold));
    g.drawText ("Vellmorin", getLocalBounds(), juce::Justification::centred);
}
