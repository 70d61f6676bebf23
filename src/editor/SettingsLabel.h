#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// The words at the ends of a preferences page's slider, added to the page and shown. A page
// with a look and feel of its own hands it over; the page declares it before its labels, so
// it outlives them. Message thread only.
inline std::unique_ptr<juce::Label> makeSettingsLabel (juce::Component& page, const juce::String& text,
                                                       juce::LookAndFeel* look = nullptr)
{
    auto label = std::make_unique<juce::Label> ("new label", text);
    page.addAndMakeVisible (label.get());
    if (look != nullptr)
        label->setLookAndFeel (look);
    label->setFont (juce::Font (15.0f, juce::Font::plain));
    label->setJustificationType (juce::Justification::centredLeft);
    label->setEditable (false, false, false);
    label->setColour (juce::TextEditor::textColourId, juce::Colour (0xff000000));
    label->setColour (juce::TextEditor::backgroundColourId, juce::Colour (0x00000000));
    return label;
}
