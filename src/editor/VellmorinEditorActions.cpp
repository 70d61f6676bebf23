// What the engineer does in the window, and the editor's two small requests to the unit. The
// requests run on the processor's workers: a unit that does not answer never holds the host's
// message thread, and a reply that arrives after the window closed finds nobody.
#include "VellmorinEditor.h"

#include "core/GlobalData.h"
#include "core/KnobIndex.h"
#include "link/UnitProtocol.h"
#include "plugin/VellmorinProcessor.h"
#include "ui/Knob.h"

void VellmorinEditor::buttonClicked (juce::Button* button)
{
    if (button == okButtons[0].get())
    {
        ConfirmAddress();
        return;
    }

    if (button == &presetsButton)
    {
        SetViewMode (ViewPresets);
    }
    else if (button == &homeButton)
    {
        SetViewMode (ViewStereo);
    }
    else if (button == &stereoButton)
    {
        SetViewMode (ViewStereo);
        globalData->ClearDualMono();
    }
    else if (button == &dualMonoButton)
    {
        globalData->SetDualMono();
        SetViewMode (ViewDualMono);
        if (auto* modeRight = KnobAt (KnobModeR))
            if (auto* mode = KnobAt (KnobMode))
                modeRight->setValue (mode->getValue(), juce::sendNotificationAsync);
    }
    else
    {
        return;   // the second "OK" and the zero-preset switch do nothing here
    }

    resized();
    repaint();
}

// Knobs 0 to 7 report their moves to the host; the Mode knob also moves the lower row's in
// the dual-mono layout.
void VellmorinEditor::sliderValueChanged (juce::Slider* slider)
{
    auto* knob = dynamic_cast<Knob*> (slider);
    if (knob == nullptr)
        return;

    const int index = knob->getIndex();
    const auto value = (float) knob->getValue();
    if (index == KnobMode)
    {
        if (globalData->GetDualMono())
            if (auto* modeRight = KnobAt (KnobModeR))
                modeRight->setValue (value, juce::sendNotificationAsync);
        globalData->SetProgramChanged (true);
        refreshVisibility = true;
    }

    owner.ReportKnobToHost (index, value);
}

// The address entry of the no-device view: a complete address is stored and searched for;
// an incomplete one asks for the units again (the master searches, a slave asks the master).
void VellmorinEditor::ConfirmAddress()
{
    juce::StringArray octets;
    for (auto& field : ipEditors)
        octets.add (field->getText());

    const bool complete = ! octets.contains ({});
    if (complete)
    {
        globalData->SetDeviceIp (octets.joinIntoString (".").toStdString());
        SetViewMode (ViewStart);
    }
    owner.SearchAgain (complete);
    SetViewMode (ViewLoading);
    resized();
    repaint();
}

//==============================================================================
// The status face shows the unit's hardware address, from its "/dinfo" page.
void VellmorinEditor::ShowDeviceMac()
{
    if (! globalData->CheckMacRefreshRequest())
        return;

    owner.RequestFromUnit ("/dinfo", [safeThis = juce::Component::SafePointer<VellmorinEditor> (this)] (const std::string& reply)
    {
        juce::MessageManager::callAsync ([safeThis, reply]
        {
            if (safeThis != nullptr)
                safeThis->ShowMacText (reply);
        });
    });
}

// Six two-digit groups after "mac:" and the two characters and the quote that follow it; a
// reply without them leaves the labels as they are.
void VellmorinEditor::ShowMacText (const std::string& reply)
{
    constexpr size_t skipped = 6, macLength = 17;
    const auto at = reply.find ("mac:");
    if (at == std::string::npos || reply.size() < at + skipped + macLength)
        return;

    const auto mac = reply.substr (at + skipped, macLength);
    for (size_t k = 0; k < macDigitLabels.size(); ++k)
        macDigitLabels[k]->setText (juce::String::charToString ((juce::juce_wchar) (unsigned char) mac[3 * k]) + " "
                                        + juce::String::charToString ((juce::juce_wchar) (unsigned char) mac[3 * k + 1]),
                                    juce::dontSendNotification);
}

// The unit shows the same meter face as the window.
void VellmorinEditor::SendDBackId()
{
    if (! globalData->CheckSendDBackIdRequest())
        return;

    owner.RequestFromUnit ("/knob?" + std::to_string (UnitProtocol::KNOB_ADDR_DBACKID) + "/" + std::to_string (globalData->GetDBackId()));
    refreshVisibility = true;
    repaint();
}
