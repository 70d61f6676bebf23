#pragma once

#include "core/KnobIndex.h"

#include <array>
#include <atomic>

// What the instance last told its host of each host parameter, kept so that the host's late
// echo of a told value can be told apart from the host's own word.
//
// A VST3 host keeps the plug-in's controller and processor in step through itself: a value the
// plug-in tells it comes back into the plug-in later, through the host's own queue. On Linux,
// with no window open, the plug-in tells the host from its own message thread while the host
// may be restoring the session on its thread. When the unit's positions were told before the
// session came, their echo arrives after it and would turn the session's knobs back to the
// unit's old positions, and the change sender would send them to the unit.
//
// So a told value that a restored session replaced is watched: the host handing that very value
// back is its echo and changes nothing. Any other value from the host ends the watch, and so
// does a newer word to the host, whose value then stands in the host's queue instead.
//
// Any thread: the message thread tells, the host's thread restores and sets parameters.
class HostTells
{
public:
    HostTells() noexcept;

    void Told (int index, float value) noexcept;
    // A restore set the parameter to this value (as the knob holds it).
    void Replaced (int index, float value) noexcept;
    // True for the watched echo, which is to be dropped.
    bool IsStaleEcho (int index, float value) noexcept;

private:
    static bool Valid (int index) noexcept { return index >= 0 && index < KnobTable::hostParameterCount; }

    std::array<std::atomic<float>, KnobTable::hostParameterCount> told, watched;
};
