#pragma once

#include "core/SerialWorker.h"

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// The processor's copy of the linked unit's state and of its own control values, kept so
// that the two can be kept in step.
//
// Shared (by reference count) with the worker that talks to the unit (status fetch, port,
// status page, selected unit, lost unit), which may still be probing an unreachable unit when
// its processor closes. While statusFetchBusy is set the record belongs to that worker; the
// message thread touches it only while the flag is clear, and
// the flag's store and load hand everything written before it from one side to the other.
struct SyncRecord
{
    // Claims the record and hands the job to the worker; the record is free again once the job
    // has returned. The claim is one step: a job handed over earlier, even in the same tick,
    // keeps the record to itself, and a second job is refused, never queued behind it, since
    // the first one's release would free the record while the second still wrote to it.
    // False, running nothing, when a job holds the record or the worker takes none.
    static bool StartJob (SerialWorker& worker, const std::shared_ptr<SyncRecord>& record,
                          std::function<void (SyncRecord&)> job)
    {
        bool idle = false;
        if (! record->statusFetchBusy.compare_exchange_strong (idle, true))
            return false;

        const bool started = worker.Run (
            [record, job = std::move (job)]
            {
                job (*record);
                record->statusFetchBusy = false;
            });
        if (! started)
            record->statusFetchBusy = false;
        return started;
    }

    static constexpr int controlCount = 24;   // by control index
    static constexpr int tableRows = 23;      // by the unit's address, 0 to 22

    // One status row: value, maximum, minimum, a number not used, the moved-by-hand mark.
    struct Row
    {
        float value = 0.0f;
        float maximum = -1.0f;   // below zero: no status has filled the row yet
        float minimum = 0.0f;
        float fourth = 0.0f;
        float moved = 0.0f;
    };

    std::atomic<bool> statusFetchBusy { false };
    std::atomic<bool> statusReceived { false };   // a complete status since the unit was linked
    std::atomic<bool> editorOpen { false };

    // Written by whoever fetches the status.
    std::array<Row, tableRows> deviceTable {};
    bool tableFilled = false;   // a complete status has been read at least once
    int emptyStatusCount = 0;
    float meterRight = 0.0f;
    float meterLeft = 0.0f;
    int program = -1;   // no status yet, so the first one counts as a change
    int clipBits = 0;
    std::optional<juce::uint32> lastPortRequest;
    std::optional<juce::uint32> lastSerialRequest;

    // Written by the status fetch: when the last datagram came, and that they had stopped for
    // a while and came back (a unit that restarted holds its own settings, not the session's).
    std::optional<juce::uint32> lastStatusAt;
    bool statusCameBack = false;

    // A lost unit, or a stored unit that did not answer yet: the worker that checks whether it
    // answers writes relinkFound and the address it answered at.
    bool unitLost = false;
    bool relinkFound = false;
    std::string relinkAddress;
    std::optional<juce::uint32> lastRelinkTry;

    // The message thread's.
    bool unitRecalled = false;   // the knobs took the linked unit's positions, or a session went to it
    std::array<float, controlCount> knobValue {};
    std::array<float, controlCount> sentKnobValue {};
    bool sentDualMono = false;   // the dual-mono state the unit was last sent or shown
    float lastUnitBypass = 0.0f;
    float lastMeterRight = 0.0f;
    float lastMeterLeft = 0.0f;
    float lastClipBits = 0.0f;
    int inputRenotifyCounter = 0;
    int lastHandMode = -1;
    // What the host was last told of a control the unit's hand holds; NaN once the hand lets go.
    std::array<float, controlCount> handValueTold = unheard();
    // The request on its way to the unit (one at most): the controls it carries with their
    // values, and whether it is the full upload. Failed requests since the last answer.
    std::vector<std::pair<int, float>> inFlight;
    bool inFlightIsUpload = false;
    std::optional<juce::uint32> failingSince;
    std::optional<juce::uint32> lastFailure;
    std::optional<juce::uint32> uploadWaitStart;         // a restored state waits for the unit's first status
    std::optional<juce::uint32> lastUploadInfoRequest;   // the upload last asked the status page

    static std::array<float, controlCount> unheard()
    {
        std::array<float, controlCount> values {};
        values.fill (std::numeric_limits<float>::quiet_NaN());
        return values;
    }
};
