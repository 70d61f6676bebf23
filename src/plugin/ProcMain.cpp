// Synchronisation with the linked unit: the status parser, the recall of the unit's
// positions and the change sender; the requests' delivery and the full upload are in
// VellmorinProcessorDelivery.cpp.
//
// The plug-in and the unit follow each other: a control the unit reports as moved by hand
// wins, otherwise the plug-in's value wins. What counts as "sent" is always the value the
// knob really holds, so nothing the unit showed us is ever sent back to it.
#include "SyncedControls.h"
#include "VellmorinProcessor.h"

#include "core/GlobalData.h"
#include "core/Log.h"
#include "core/ProductConstants.h"
#include "ui/Knob.h"
#include "ui/MyImageButton.h"

#include "link/Broadcast.h"
#include "link/TCPIP.h"
#include "link/UnitProtocol.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace
{
using namespace UnitProtocol;
using namespace SyncedControls;

constexpr int dualMonoOffset = 12;   // Mode values from here on mean dual mono
constexpr long long sendSpacingMs = 100;
constexpr int inputRenotifyAt = 5;

bool isDualMonoValue (int modeValue)
{
    return modeValue >= dualMonoOffset;
}
int programOf (int modeValue)
{
    return isDualMonoValue (modeValue) ? modeValue - dualMonoOffset : modeValue;
}

// 1 / (maximum - minimum); a row without a range reads as 0 rather than dividing by zero.
float scaleOf (const SyncRecord::Row& row)
{
    const float range = row.maximum - row.minimum;
    return range != 0.0f && std::isfinite (range) ? 1.0f / range : 0.0f;
}

// The unit's value as a plug-in value, 0 to 1.
float fromUnitScale (const SyncRecord::Row& row)
{
    const float value = (row.value - row.minimum) * scaleOf (row);
    return std::isfinite (value) ? juce::jlimit (0.0f, 1.0f, value) : 0.0f;
}

// A plug-in value in the unit's scale. Worked in double precision so that the top of the
// knob reaches the unit's maximum, and snapped to a whole unit step when it lies within
// float rounding of one (0.7f of 1000 is 699.99998, which the wire would cut to 699).
float toUnitScale (float value, const SyncRecord::Row& row)
{
    auto unit = (double) value * ((double) row.maximum - (double) row.minimum) + (double) row.minimum;
    const auto nearest = std::round (unit);
    if (std::abs (unit - nearest) < 1.0e-3)
        unit = nearest;
    return (float) unit;
}

// The needle position of one "comp" number.
float needleFromComp (float comp)
{
    const float x = comp / 1000.0f;
    auto needle = (float) (-14.814815f * (1.0 - std::pow (1.0 + x / 20.0, 6) - x / 57.0));
    if (x < -21.0f)
        needle += 1.5f * (x + 21.0f);
    return needle;
}

void queueOnce (std::vector<int>& queue, int index)
{
    if (std::find (queue.begin(), queue.end(), index) == queue.end())
        queue.push_back (index);
}
}   // namespace

//==============================================================================
// Status parser.

// Rows are kept as far as they were read; the program, needles, clip bits and the received
// mark come only from a complete status.
void VellmorinProcessor::ParseStatusInto (SyncRecord& record, GlobalData& data, const std::string& text)
{
    const auto status = ReadStatusText (text);

    for (int k = 0; k < status.valuesRead; ++k)
    {
        auto& row = record.deviceTable[(size_t) (k / statusRowValues)];
        const auto value = (float) status.rows[(size_t) (k / statusRowValues)][(size_t) (k % statusRowValues)];
        float* fields[] = { &row.value, &row.maximum, &row.minimum, &row.fourth, &row.moved };
        *fields[k % statusRowValues] = value;
    }

    if (! status.complete)
        return;

    record.tableFilled = true;

    const int program = programOf (status.rows[KNOB_ADDR_MODE][0]);
    if (program != record.program)
    {
        data.SetProgram (program);
        record.program = program;
    }

    record.meterRight = needleFromComp (*status.compFirst);
    record.meterLeft = needleFromComp (*status.compSecond);
    record.clipBits = *status.clip;
    record.statusReceived = true;
}

//==============================================================================
// Values shared by the recall, the change sender and the full upload.

const SyncRecord::Row& VellmorinProcessor::RowOf (int index) const
{
    return sync->deviceTable[(size_t) sendTable[(size_t) index]];
}

// The editor sends the unit's meter-face number back to it, so the unit shows the same face.
void VellmorinProcessor::AskEditorToSendMeterFace()
{
    globalData->SetDBackId ((int) sync->deviceTable[KNOB_ADDR_DBACKID].value);
    globalData->SetSendDBackIdRequest (true);
}

// Sets a knob on the message thread and returns the value it really holds (its range and
// step applied), which is what the host reads and what counts as the plug-in's value.
float VellmorinProcessor::SetKnobHere (int index, float value, juce::NotificationType notification)
{
    auto* knob = knobs[index];
    if (knob == nullptr)
        return value;

    knob->setValue (value, notification);
    const auto held = (float) knob->getValue();
    knobValueCopy[(size_t) index] = held;
    return held;
}

bool VellmorinProcessor::Differs (int index) const
{
    return sync->knobValue[(size_t) index] != sync->sentKnobValue[(size_t) index];
}

// The knob values, read from the copy that every knob change updates at once (also a
// restore from another thread whose knob moves are still queued). Not the bypass, the
// auto-gain and switch states, or the lower Mode knob, which mirrors the upper one.
void VellmorinProcessor::ReadKnobValues()
{
    for (int i = 0; i < globalSettings->GetKnobCount(); ++i)
        if (i != KnobBypass && i != KnobAutoGain && i != KnobSwitch22 && i != KnobModeR)
            sync->knobValue[(size_t) i] = knobValueCopy[(size_t) i].load();
}

//==============================================================================
// Recall: the plug-in takes the positions of a unit it has just linked.

bool VellmorinProcessor::GetKnobsFromDevice()
{
    auto& record = *sync;
    CreateTheKnobs();

    {
        const juce::MessageManagerLock messageLock;
        const std::lock_guard<std::mutex> restoreLock (recallOrRestore);
        if (stateLoaded)
            return false;

        StoreParameter (KnobMeterL, record.meterLeft);
        for (int i = 0; i < syncedControls; ++i)
            RecallControl (i);

        StartUnitRequest ("/balance",
                          [data = globalData] (const std::string& reply)
                          {
                              if (const auto balance = ReadBalance (reply))
                                  data->SetBalance (*balance);
                          });

        const bool autoGain = RowOf (KnobAutoGain).value == autoGainOn;
        globalData->SetAutoGainFromUnit (autoGain);
        record.knobValue[KnobAutoGain] = record.sentKnobValue[KnobAutoGain] = autoGain ? autoGainOn : 0.0f;

        if (record.deviceTable[KNOB_ADDR_SWITCH22].value == 1.0f)
        {
            globalData->SetSwitch22FromUnit (true);
            record.knobValue[KnobSwitch22] = record.sentKnobValue[KnobSwitch22] = 1.0f;
        }

        AskEditorToSendMeterFace();
    }
    return true;
}

void VellmorinProcessor::RecallControl (int index)
{
    auto& record = *sync;
    const auto& row = RowOf (index);
    float value = 0.0f;

    if (index == KnobMode)
    {
        const int modeValue = (int) row.value;
        const bool dualMono = isDualMonoValue (modeValue);
        (dualMono ? globalData->SetShowDualMonoView (true) : globalData->SetShowStereoView (true));
        // Taken at once, so a program change sent with no editor open keeps the unit's mode.
        globalData->SetDualMonoFromUnit (dualMono);
        record.sentDualMono = dualMono;
        value = (float) programOf (modeValue);
    }
    else
    {
        value = fromUnitScale (row);
    }

    const auto held = SetKnobHere (index, value, juce::sendNotificationAsync);
    // The host learns the unit's positions too: a VST3 host that still held its old value
    // would otherwise drop automation back to that value as no change. (The bypass has no
    // host parameter.)
    if (index != KnobBypass)
        NotifyHost (index, held);
    globalData->SetKnobValue (index, held);
    record.knobValue[(size_t) index] = record.sentKnobValue[(size_t) index] = held;

    if (index == KnobBypass)
    {
        record.lastUnitBypass = row.value;
        bypassButton->setState ((int) row.value);
        bypassButton2->setState ((int) row.value);
    }
}

//==============================================================================
// Change sender.

void VellmorinProcessor::SendChangedKnobs()
{
    auto& record = *sync;
    if (std::exchange (record.statusCameBack, false))
        TakeUnitAway();
    PassMetersAndClipLeds();

    if (stateLoaded)
        AskEditorToSendMeterFace();

    std::vector<int> queue;
    for (int index = 0; index < syncedControls; ++index)
        CompareControl (index, queue);

    RenotifyInputs();
    TakeBypass (queue);
    TakeSwitchStates (queue);

    // One request on its way at a time: changes made meanwhile join the next one, and none
    // can overtake a full upload still on its way.
    if (! queue.empty() && SenderFree() && RetryWaitPassed() && (SendSpacingPassed() || stateLoaded))
        SendQueued (queue);

    SendScreenBrightness();
    const auto& brightness = record.deviceTable[KNOB_ADDR_DBRIGHT];
    globalData->SetScreenBrightnessFromUnit (brightness.value, brightness.maximum, brightness.minimum);
}

void VellmorinProcessor::PassMetersAndClipLeds()
{
    auto& record = *sync;
    if (record.meterRight != record.lastMeterRight)
    {
        StoreParameter (KnobMeterR, record.meterRight);
        record.lastMeterRight = record.meterRight;
    }
    if (record.meterLeft != record.lastMeterLeft)
    {
        StoreParameter (KnobMeterL, record.meterLeft);
        record.lastMeterLeft = record.meterLeft;
    }

    const auto clipBits = (float) record.clipBits;
    if (clipBits != record.lastClipBits)
    {
        globalData->SetKnobValue (KnobClipLeds, clipBits);
        record.lastClipBits = clipBits;
    }
}

// A control the unit reports as moved by hand follows the unit; otherwise a control whose
// value differs from what the unit was last sent is queued. Unless an editor shows the
// knobs nobody else moves them to the host's values, so that happens here first.
void VellmorinProcessor::CompareControl (int index, std::vector<int>& queue)
{
    if (RowOf (index).moved != 0.0f)
    {
        globalData->SetManualOverwrite (index, true);
        FollowUnitControl (index);
        return;
    }

    globalData->SetManualOverwrite (index, false);
    sync->handValueTold[(size_t) index] = std::numeric_limits<float>::quiet_NaN();

    // The bypass's slot holds the left meter, and 2's and 16's are no host values (the host
    // cannot set the Mode; its slot only repeats what the recall put into the knob, which a
    // restore or a program change made since must not be turned back to): none moves a knob.
    if (! EditorShowsKnobs() && IsHostValueSlot (index) && globalData->CheckKnobChanged (index))
        sync->knobValue[(size_t) index] =
            SetKnobHere (index, globalData->GetKnobValue (index), juce::dontSendNotification);

    if (Differs (index))
    {
        queue.push_back (index);
        if (index == KnobMode)
            globalData->SetProgramChanged (true);
    }
}

void VellmorinProcessor::FollowUnitControl (int index)
{
    auto& record = *sync;
    const auto& row = RowOf (index);

    if (index == KnobMode)
    {
        const int modeValue = (int) row.value;
        const bool dualMono = isDualMonoValue (modeValue);
        globalData->SetProgramChanged (true);
        if (modeValue != record.lastHandMode)
        {
            (dualMono ? globalData->SetShowDualMonoView (true) : globalData->SetShowStereoView (true));
            record.lastHandMode = modeValue;
        }
        globalData->SetDualMonoFromUnit (dualMono);
        record.sentDualMono = dualMono;
        FollowUnitValue (index, (float) programOf (modeValue));
        return;
    }

    if (index == KnobAutoGain)
    {
        const bool on = row.value == autoGainOn;
        globalData->SetAutoGainFromUnit (on);
        SetKnobHere (index, on ? 1.0f : 0.0f, juce::sendNotification);
        record.knobValue[KnobAutoGain] = record.sentKnobValue[KnobAutoGain] = on ? autoGainOn : 0.0f;
        return;
    }

    FollowUnitValue (index, fromUnitScale (row));
}

// Tells the host, moves the knob and counts what the knob holds as sent, so the unit's own
// value is not echoed back (a knob's step would otherwise move the unit slightly). The host
// hears a value once: told again on every status, it would mark the session changed for ever
// and record the value without end in its automation modes.
void VellmorinProcessor::FollowUnitValue (int index, float value)
{
    auto& told = sync->handValueTold[(size_t) index];
    if (told != value)
    {
        NotifyHost (index, value);
        told = value;
    }
    const auto held = SetKnobHere (index, value, juce::sendNotification);
    sync->knobValue[(size_t) index] = sync->sentKnobValue[(size_t) index] = held;
}

void VellmorinProcessor::NotifyHost (int index, float value)
{
    if (! hostSetUp)
    {
        if (index >= 0 && index < KnobTable::hostParameterCount)
            hostMustHear[(size_t) index] = true;
        return;
    }

    hostTells.Told (index, value);
    // The legacy index-based parameters are this plug-in's host interface.
    JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wdeprecated-declarations")
    setParameterNotifyingHost (index, value);
    JUCE_END_IGNORE_WARNINGS_GCC_LIKE
}

// Once the host has set the instance up, it hears each value that waited as the knob holds it
// now: a session restored or automation played meanwhile has replaced what the unit said then.
void VellmorinProcessor::TellHostWhatWaited()
{
    if (! hostSetUp)
        return;
    for (int index = 0; index < KnobTable::hostParameterCount; ++index)
        if (std::exchange (hostMustHear[(size_t) index], false))
            NotifyHost (index, knobValueCopy[(size_t) index].load());
}

// Switch 22 changes the unit's inputs; a few runs after sending it, the host and the knobs
// take the unit's new input values.
void VellmorinProcessor::RenotifyInputs()
{
    auto& record = *sync;
    if (record.inputRenotifyCounter <= 0 || ++record.inputRenotifyCounter < inputRenotifyAt)
        return;

    for (const int index : { (int) KnobInputL, (int) KnobInputR })
    {
        sync->handValueTold[(size_t) index] = std::numeric_limits<float>::quiet_NaN();
        FollowUnitValue (index, fromUnitScale (RowOf (index)));
    }
    record.inputRenotifyCounter = 0;
}

// A click on a bypass button is sent; a bypass switched on the unit is shown on both
// buttons, unless a request is on its way (the status may still show the old state).
void VellmorinProcessor::TakeBypass (std::vector<int>& queue)
{
    auto& record = *sync;
    if (globalData->CheckBypassChanged())
    {
        record.knobValue[KnobBypass] = (float) globalData->GetBypass();
        if (Differs (KnobBypass))
            queueOnce (queue, KnobBypass);
        return;
    }

    const float unitBypass = RowOf (KnobBypass).value;
    if (unitBypass == record.lastUnitBypass || globalData->GetSendBusy())
        return;

    bypassButton->setState ((int) unitBypass);
    bypassButton2->setState ((int) unitBypass);
    record.lastUnitBypass = unitBypass;
    if (! Differs (KnobBypass))
        record.knobValue[KnobBypass] = record.sentKnobValue[KnobBypass] = unitBypass;
}

// Auto gain, switch 22 and dual mono go out as their states (255 or 0, 1 or 0, the Mode
// with or without 12). They are compared with what the unit was last sent rather than only
// sent on their events, so one held back by the request spacing goes out on a later run.
void VellmorinProcessor::TakeSwitchStates (std::vector<int>& queue)
{
    auto& record = *sync;

    if (globalData->CheckAutoGainChanged())
        record.knobValue[KnobAutoGain] = globalData->GetAutoGain() ? autoGainOn : 0.0f;
    if (Differs (KnobAutoGain))
        queueOnce (queue, KnobAutoGain);

    if (globalData->CheckSwitch22Changed())
        record.knobValue[KnobSwitch22] = globalData->GetSwitch22() ? 1.0f : 0.0f;
    if (Differs (KnobSwitch22))
    {
        queueOnce (queue, KnobSwitch22);
        record.inputRenotifyCounter = 1;
    }

    // The dual-mono events only say that the state moved; the state itself decides.
    globalData->CheckDualMonoOn();
    globalData->CheckDualMonoOff();
    if (globalData->GetDualMono() != record.sentDualMono)
        queueOnce (queue, KnobMode);
}

// At most one change request per 100 ms. A clock set back counts as time passed, so it
// cannot hold the requests up.
bool VellmorinProcessor::SendSpacingPassed() const
{
    const auto elapsed =
        GlobalData::SystemTime::now().toMilliseconds() - globalData->GetLastSendSystemTime().toMilliseconds();
    return elapsed > sendSpacingMs || elapsed < 0;
}

float VellmorinProcessor::WireValue (int index) const
{
    const auto& record = *sync;
    const float value = record.knobValue[(size_t) index];

    if (index == KnobMode)
        return value + (globalData->GetDualMono() ? (float) dualMonoOffset : 0.0f);
    if (index == KnobSwitch22)
        return value;
    if (index == KnobAutoGain)
        return value + RowOf (index).minimum;
    return toUnitScale (value, RowOf (index));
}

void VellmorinProcessor::MarkSent (int index)
{
    sync->sentKnobValue[(size_t) index] = sync->knobValue[(size_t) index];
    if (index == KnobMode)
        sync->sentDualMono = globalData->GetDualMono();
}

void VellmorinProcessor::SendQueued (const std::vector<int>& queue)
{
    auto& record = *sync;
    const auto sentBefore = record.sentKnobValue;
    const auto sentDualMonoBefore = record.sentDualMono;

    std::vector<std::pair<int, float>> pairs, carried;
    for (const int index : queue)
    {
        pairs.emplace_back (sendTable[(size_t) index], WireValue (index));
        MarkSent (index);
        carried.emplace_back (index, record.sentKnobValue[(size_t) index]);
    }

    knobRequest = BuildKnobRequest (pairs);
    stateLoaded = false;

    if (! SendToUnit (knobRequest, std::move (carried), false))
    {
        // Not sent: the differences stay, so a later run tries again.
        record.sentKnobValue = sentBefore;
        record.sentDualMono = sentDualMonoBefore;
    }

    globalData->SetLastSendSystemTime (GlobalData::SystemTime::now());
}
