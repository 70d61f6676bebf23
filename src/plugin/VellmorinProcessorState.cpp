// The host's view of the processor: the 16 legacy parameters and the state chunk.
// Hosts call these from any thread; the knobs (sliders) are only touched on the message
// thread, and what the host reads comes from an atomic copy of their values.
#include "VellmorinProcessor.h"

#include "core/GlobalData.h"
#include "core/ProductConstants.h"
#include "ui/Knob.h"

#include <cmath>

namespace
{
bool acceptsNegativeValues (int index)
{
    return index == KnobMeterL || index == KnobInputR || index == KnobAutoGain || index == KnobMeterR;
}
}   // namespace

//==============================================================================
int VellmorinProcessor::getNumParameters()
{
    return KnobTable::hostParameterCount;
}

const juce::String VellmorinProcessor::getParameterName (int index)
{
    if (index < 0 || index > globalSettings->GetKnobCount())
        return {};
    return globalSettings->GetControlName (index);
}

float VellmorinProcessor::getParameter (int index)
{
    MarkHostSetUpUnlessVst3();
    if (! knobsCreated || index < 0 || index >= KnobTable::processorKnobCount)
        return 0.0f;
    return knobValueCopy[(size_t) index].load();
}

// The value is not shown; hosts display the control's number.
const juce::String VellmorinProcessor::getParameterText (int index)
{
    return index >= 0 && index <= KnobMixL ? juce::String (index) : juce::String();
}

int VellmorinProcessor::getParameterNumSteps (int index)
{
    return index == KnobMode ? 12 : 1;
}

// The host's word; the instance's own values (a restore, a preset, the meters) take
// StoreParameter directly, since only the host can hand back a stale echo.
void VellmorinProcessor::setParameter (int index, float value)
{
    if (hostTells.IsStaleEcho (index, value))
    {
        log (0, "The host's echo of a value a restored session replaced is ignored: " + juce::String (index));
        return;
    }

    StoreParameter (index, value);
}

// The value goes to the shared control table; the editor or the change sender moves the knob
// from there. The Mode control is the unit's to set.
void VellmorinProcessor::StoreParameter (int index, float value)
{
    if (index == KnobMode || index < 0 || index >= KnobTable::sharedSlotCount || std::isnan (value) || ! knobsCreated)
        return;

    if (value < 0.0f && ! acceptsNegativeValues (index))
        return;

    globalData->SetKnobValue (index, value);

    // The host reads back what it set at once, not a tick later when the knob takes it: hosts
    // send a value only when it differs from what the plug-in reports, and would drop a change
    // back to the reported value made within that tick.
    if (index < KnobTable::hostParameterCount && IsHostValueSlot (index))
        knobValueCopy[(size_t) index] = (float) KnobRange (index).snapToLegalValue ((double) value);
}

//==============================================================================
void VellmorinProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    MarkHostSetUpUnlessVst3();
    copyXmlToBinary (*SettingsDocument::build (CurrentSettings(), SettingsDocument::FileKind::hostState), destData);
}

void VellmorinProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    MarkHostSetUpUnlessVst3();
    const auto root = SettingsDocument::fromHostState (data, sizeInBytes);
    if (root == nullptr)
        return;

    const auto reading = SettingsDocument::read (*root);
    if (globalData->GetZeroPreset() && SettingsDocument::looksLikeAnEmptyPreset (reading))
    {
        stateLoaded = false;
        return;
    }

    // Where the host restores on a thread of its own, the main timer must not send half a
    // restored state as ordinary changes before the mark for the full upload is set.
    const std::lock_guard<std::mutex> recallLock (recallOrRestore);
    stateRestoring = true;
    ApplySettings (reading);
    // An incomplete or implausible state is not worth a full upload; its values still go
    // out as ordinary changes.
    stateLoaded = ! reading.incomplete && ! reading.outOfRange;
    stateRestoring = false;
}

//==============================================================================
void VellmorinProcessor::ApplySettings (const SettingsDocument::Reading& reading)
{
    using Item = SettingsDocument::Item;

    for (const auto& item : reading.items)
    {
        switch (item.kind)
        {
            case Item::Kind::autoGain: globalData->SetAutoGain (item.on); break;

            case Item::Kind::dualMono:
                if (item.on)
                {
                    globalData->SetShowDualMonoView (true);
                    globalData->SetDualMono();
                }
                else
                {
                    // Both ways, for a host state too: a stereo session restored while the unit
                    // shows dual mono must go out, and be saved again, as stereo.
                    globalData->SetShowStereoView (true);
                    globalData->ClearDualMono();
                }
                break;

            case Item::Kind::knob:
                if (item.value)
                {
                    StoreParameter (item.knobIndex, *item.value);
                    MoveKnob (item.knobIndex, *item.value);
                    hostTells.Replaced (item.knobIndex, knobValueCopy[(size_t) item.knobIndex]);
                }
                break;
        }
    }
}

// The copy takes the value the knob will hold (its range and step applied) at once, so a
// state read right after a restore gives the restored values whatever thread asks. Moves
// queued for the message thread are counted: while a newer one waits, an older one that
// runs must not put its value back into the copy.
void VellmorinProcessor::MoveKnob (int index, float value)
{
    const auto legal = (float) KnobRange (index).snapToLegalValue ((double) value);

    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        knobValueCopy[(size_t) index] = legal;
        if (auto* knob = knobs[index])
            knob->setValue (legal, juce::sendNotificationSync);
        return;
    }

    pendingKnobMoves[(size_t) index] += 1;
    knobValueCopy[(size_t) index] = legal;

    juce::MessageManager::callAsync (
        [weakThis = juce::WeakReference<VellmorinProcessor> (this), index, legal]
        {
            if (weakThis == nullptr)
                return;

            auto& pending = weakThis->pendingKnobMoves[(size_t) index];
            if (auto* knob = weakThis->knobs[index])
            {
                knob->setValue (legal, juce::sendNotificationSync);
                if (pending.fetch_sub (1) == 1)
                    weakThis->knobValueCopy[(size_t) index] = (float) knob->getValue();
            }
            else
            {
                pending -= 1;
            }
        });
}

void VellmorinProcessor::sliderValueChanged (juce::Slider* slider)
{
    if (auto* knob = dynamic_cast<Knob*> (slider))
        if (pendingKnobMoves[(size_t) knob->getIndex()] == 0)
            knobValueCopy[(size_t) knob->getIndex()] = (float) knob->getValue();
}

SettingsDocument::Values VellmorinProcessor::CurrentSettings() const
{
    SettingsDocument::Values values;
    for (size_t i = 0; i < values.knobs.size(); ++i)
        values.knobs[i] = knobValueCopy[i].load();
    values.autoGain = globalData->GetAutoGain();
    values.dualMono = globalData->GetDualMono();
    return values;
}
