// Mode 11 shows the unit's network page: the status face in place of a meter face, with the
// unit's IP address and hardware address in its windows, digit by digit. Also the meter face
// the unit shows, which follows the window's.
#include "VellmorinEditor.h"

#include "core/GlobalData.h"
#include "core/KnobIndex.h"
#include "core/ProductConstants.h"
#include "link/UnitProtocol.h"
#include "plugin/VellmorinProcessor.h"
#include "ui/Knob.h"

namespace
{
constexpr float addressFontBase = 6.0f;
constexpr int parkedAt = 500;

// "Courier New" is missing on many systems, and a missing face draws nothing at all: the
// unit's address digits fall back to the platform's own monospaced face.
juce::String addressTypeface()
{
    static const juce::String name = juce::Font::findAllTypefaceNames().contains ("Courier New")
                                         ? juce::String ("Courier New")
                                         : juce::Font::getDefaultMonospacedFontName();
    return name;
}

juce::String digitPair (char first, char second)
{
    return juce::String::charToString ((juce::juce_wchar) (unsigned char) first) + " "
           + juce::String::charToString ((juce::juce_wchar) (unsigned char) second);
}
}   // namespace

void VellmorinEditor::CreateAddressDigits()
{
    const char* ipTexts[] = { "1 9 2\n", "1 6 8\n", "1 7 8\n", "1 0 1" };
    const char* macTexts[] = { "A B", "C D\n", "E F", "G H", "I J", "K L" };
    const auto addressLabel = [this] (const char* text)
    {
        auto label = std::make_unique<juce::Label> ("new label", text);
        addAndMakeVisible (*label);
        label->setFont (juce::Font (addressTypeface(), 7.0f, juce::Font::plain));
        label->setJustificationType (juce::Justification::centredLeft);
        label->setEditable (false, false, false);
        label->setColour (juce::Label::textColourId, juce::Colours::white);
        label->setColour (juce::Label::outlineColourId, juce::Colour (0x00ffffff));
        return label;
    };
    for (size_t i = 0; i < ipDigitLabels.size(); ++i)
        ipDigitLabels[i] = addressLabel (ipTexts[i]);
    for (size_t i = 0; i < macDigitLabels.size(); ++i)
        macDigitLabels[i] = addressLabel (macTexts[i]);
}

void VellmorinEditor::PlaceAddressDigits()
{
    const float s = GuiSize();
    const int ipX[][2] = { { 347, 351 }, { 374, 378 }, { 400, 404 }, { 428, 432 } };
    const int macX[][2] = { { 341, 343 }, { 362, 364 }, { 382, 384 }, { 402, 404 }, { 422, 424 }, { 442, 444 } };

    for (size_t i = 0; i < ipDigitLabels.size(); ++i)
        ipDigitLabels[i]->setBounds (ScaledSum (ipX[i][0], ipX[i][1]), Scaled (27), Scaled (90), Scaled (40));
    for (size_t i = 0; i < macDigitLabels.size(); ++i)
        macDigitLabels[i]->setBounds (ScaledSum (macX[i][0], macX[i][1]), Scaled (84), Scaled (40), Scaled (30));

    const juce::Font font (addressTypeface(), addressFontBase * (1.0f + s), juce::Font::plain);
    for (auto& label : ipDigitLabels)
        label->setFont (font);
    for (auto& label : macDigitLabels)
        label->setFont (font);
}

void VellmorinEditor::SetAddressDigitsVisible (bool visible)
{
    for (auto& label : ipDigitLabels)
        label->setVisible (visible);
    for (auto& label : macDigitLabels)
        label->setVisible (visible);
}

//==============================================================================
// The status Mode shows the status face with the address digits in place of a meter face.
// Returns whether it shows.
bool VellmorinEditor::TestStatusFace (bool dualMono)
{
    auto* mode = KnobAt (KnobMode);
    auto* meter = KnobAt (KnobMeterL);
    const bool statusPage = mode != nullptr && mode->getValue() == KnobTable::statusMode;

    if (statusPage)
    {
        if (! statusFaceShown)
        {
            globalData->SetSavedDBackId (globalData->GetDBackId());
            globalData->SetDBackId (statusFaceNumber);
            statusFaceShown = true;
            if (dualMono && meter != nullptr)
                meter->setBounds (Scaled (parkedAt), Scaled (parkedAt),
                                  Scaled (globalSettings->GetControlW (KnobMeterL)),
                                  Scaled (globalSettings->GetControlH (KnobMeterL)));
        }
        SetNeedlesVisible (false, false);
        for (int i = 0; i < (int) ipDigitLabels.size(); ++i)
            ipDigitLabels[(size_t) i]->setText (juce::String::fromUTF8 (globalData->GetIpOctet (i).c_str()),
                                                juce::dontSendNotification);
        SetAddressDigitsVisible (true);
        return true;
    }

    SetNeedlesVisible (true, dualMono);
    if (statusFaceShown)
    {
        globalData->SetDBackId (globalData->GetSavedDBackId());
        statusFaceShown = false;
        if (meter != nullptr)
            meter->toFront (true);
        globalData->SetResizeRequest (true);
    }
    PutMeterKnobBehindStrip();
    SetAddressDigitsVisible (false);
    return false;
}

//==============================================================================
// The hardware address comes from the unit's "/dinfo" page, read on the processor's workers:
// a unit that does not answer never holds the host's message thread, and a reply that
// arrives after the window closed finds nobody.
void VellmorinEditor::ShowDeviceMac()
{
    if (! globalData->CheckMacRefreshRequest())
        return;

    owner.RequestFromUnit ("/dinfo",
                           [safeThis = juce::Component::SafePointer<VellmorinEditor> (this)] (const std::string& reply)
                           {
                               juce::MessageManager::callAsync (
                                   [safeThis, reply]
                                   {
                                       if (safeThis != nullptr)
                                           safeThis->ShowMacText (reply);
                                   });
                           });
}

// A reply without the address leaves the digits as they are.
void VellmorinEditor::ShowMacText (const std::string& reply)
{
    static_assert (std::tuple_size<decltype (macDigitLabels)>::value == UnitProtocol::macGroupCount);
    const auto groups = UnitProtocol::ReadMacGroups (reply);
    if (! groups)
        return;

    for (size_t k = 0; k < macDigitLabels.size(); ++k)
        macDigitLabels[k]->setText (digitPair ((*groups)[k][0], (*groups)[k][1]), juce::dontSendNotification);
}

// The unit shows the same meter face as the window. The status face is the window's own: when
// it took the face's place after the unit's report and before this send, the face it keeps
// aside is the one the unit reported.
void VellmorinEditor::SendDBackId()
{
    if (! globalData->CheckSendDBackIdRequest())
        return;

    const int shown = globalData->GetDBackId();
    const int face = shown == statusFaceNumber ? globalData->GetSavedDBackId() : shown;
    owner.RequestFromUnit ("/knob?" + std::to_string (UnitProtocol::KNOB_ADDR_DBACKID) + "/" + std::to_string (face));
    refreshVisibility = true;
    repaint();
}
