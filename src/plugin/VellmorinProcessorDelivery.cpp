// The requests' line to the linked unit: a request handed to the change sender, what became
// of it (delivered, failed, the unit away and back), and the full upload of a restored state.
#include "SyncedControls.h"
#include "VellmorinProcessor.h"

#include "core/GlobalData.h"
#include "core/StringConversion.h"

#include "link/ChangeSender.h"
#include "link/UnitProtocol.h"

#include <limits>
#include <utility>

namespace
{
using namespace UnitProtocol;
using namespace SyncedControls;

// After a request failed, the next goes out no sooner than this: a unit that refuses is not
// asked ten times a second, and one back from an outage still gets the values at once.
constexpr juce::uint32 failedRetryMs = 300;
// Requests that failed for longer than this mean the unit was away: it may have restarted
// with its own stored settings, so once it answers it takes the session whole.
constexpr juce::uint32 awayGraceMs = 1000;
constexpr juce::uint32 uploadStatusWaitMs = 11 * 100;   // eleven fetches 100 ms apart
constexpr juce::uint32 uploadInfoRetryMs = 2000;
}   // namespace

// Hands the request to the instance's one line to the unit, which is started with the first.
bool VellmorinProcessor::SendToUnit (const std::string& request, std::vector<std::pair<int, float>> carried,
                                     bool isUpload)
{
    if (changeSender == nullptr)
        changeSender = ChangeSender::Start (workers, tcpip, globalData, globalSettings->GetProductName());
    if (changeSender == nullptr || ! changeSender->Send (request))
    {
        log (0, "Send Knobs Thread could not be started");
        return false;
    }

    auto& record = *sync;
    record.inFlight = std::move (carried);
    record.inFlightIsUpload = isUpload;
    return true;
}

bool VellmorinProcessor::SenderFree() const
{
    return changeSender == nullptr || ! changeSender->Busy();
}

bool VellmorinProcessor::RetryWaitPassed() const
{
    const auto& lastFailure = sync->lastFailure;
    return ! lastFailure || juce::Time::getMillisecondCounter() - *lastFailure >= failedRetryMs;
}

// A value counts as delivered only once the unit answered its request. The values of a
// request that failed are pending again (unless the unit's hand has moved the control since),
// so their latest values go out with the next request; a failed upload is tried again whole.
void VellmorinProcessor::TakeDelivery()
{
    if (changeSender == nullptr)
        return;
    const auto outcome = changeSender->TakeOutcome();
    if (outcome == ChangeSender::Outcome::none)
        return;

    auto& record = *sync;
    const auto now = juce::Time::getMillisecondCounter();
    if (outcome == ChangeSender::Outcome::answered)
    {
        // An upload that got through already carried the session.
        if (record.failingSince && now - *record.failingSince >= awayGraceMs && ! record.inFlightIsUpload)
            TakeUnitAway();
        record.failingSince.reset();
        record.lastFailure.reset();
    }
    else
    {
        if (! record.failingSince)
            record.failingSince = now;
        record.lastFailure = now;
        if (record.inFlightIsUpload)
            stateLoaded = true;
        for (const auto& [index, value] : record.inFlight)
            if (record.sentKnobValue[(size_t) index] == value)
                record.sentKnobValue[(size_t) index] = std::numeric_limits<float>::quiet_NaN();
    }
    record.inFlight.clear();
    record.inFlightIsUpload = false;
}

// The unit was away (its requests failed for a while, or its status stopped and came back)
// and answers again: it may hold its own stored settings now, so the session goes to it whole.
void VellmorinProcessor::TakeUnitAway()
{
    log (0, "Device was away: the session goes to it whole");
    stateLoaded = true;
}

void VellmorinProcessor::SendScreenBrightness()
{
    if (! globalData->CheckScreenBrightnessChanged())
        return;

    StartUnitRequest ("/knob?7/" + IntToString ((int) globalData->GetScreenBrightness()));
}

//==============================================================================
// Full upload: a restored host state goes to the unit as a whole.

void VellmorinProcessor::SendAllKnobs()
{
    auto& record = *sync;
    if (! SenderFree() || ! RetryWaitPassed() || ! WaitForUnitTable())
        return;   // stateLoaded stays set: a later tick tries again

    record.knobValue[KnobAutoGain] = globalData->GetAutoGain() ? autoGainOn : 0.0f;

    std::vector<std::pair<int, float>> pairs, carried;
    for (int index = 0; index < syncedControls; ++index)
    {
        pairs.emplace_back (sendTable[(size_t) index], WireValue (index));
        MarkSent (index);
        carried.emplace_back (index, record.sentKnobValue[(size_t) index]);
    }

    if (stateLoaded)
        AskEditorToSendMeterFace();

    knobRequest = BuildKnobRequest (pairs);
    stateLoaded = false;
    record.statusCameBack = false;   // what a unit back from away needs, this is
    record.unitRecalled = true;      // the session, not the unit's old positions, is what counts now
    record.uploadWaitStart.reset();
    record.lastUploadInfoRequest.reset();

    if (! SendToUnit (knobRequest, std::move (carried), true))
        stateLoaded = true;   // not sent: a later tick uploads again
}

// The upload needs the unit's ranges. Without a status yet, the timer's ticks go on fetching
// for as long as eleven fetches 100 ms apart would take, then the status page is asked, again
// at most every two seconds. Nothing is sent from an empty table. Both run on a worker: a
// session restoring many instances, or a unit that does not answer, would otherwise hold the
// host's message thread.
bool VellmorinProcessor::WaitForUnitTable()
{
    auto& record = *sync;
    if (record.tableFilled)
        return true;

    const auto now = juce::Time::getMillisecondCounter();
    if (! record.uploadWaitStart)
        record.uploadWaitStart = now;

    const bool stillWaitingForStatus =
        now - *record.uploadWaitStart < uploadStatusWaitMs || ! globalData->GetDeviceFound();
    const bool pageAskedLately =
        record.lastUploadInfoRequest && now - *record.lastUploadInfoRequest < uploadInfoRetryMs;
    if (stillWaitingForStatus || pageAskedLately)
    {
        StartStatusFetch();
        return false;
    }

    record.lastUploadInfoRequest = now;
    StartStatusPageFetch();
    return false;
}
