/*
 * Records, per host parameter, the value last told to the host and a told value to watch for. Told
 * sets the first and clears the watch, Replaced starts a watch, and IsStaleEcho matches against
 * it, ending it on any other value.
 */
#include "HostTells.h"

#include <cmath>
#include <limits>

namespace
{
// NaN marks an empty slot, so a real value never counts as told or watched.
constexpr float none = std::numeric_limits<float>::quiet_NaN();
}   // namespace

HostTells::HostTells() noexcept
{
    for (int index = 0; index < KnobTable::hostParameterCount; ++index)
    {
        told[(size_t) index] = none;
        watched[(size_t) index] = none;
    }
}

void HostTells::Told (int index, float value) noexcept
{
    if (! Valid (index))
        return;
    watched[(size_t) index] = none;
    told[(size_t) index] = value;
}

void HostTells::Replaced (int index, float value) noexcept
{
    if (! Valid (index))
        return;
    const float lastTold = told[(size_t) index];
    // For example, 0.3 is told and a restore then sets 0.5, so 0.3 is watched. A restore setting
    // 0.3 starts no watch.
    if (! std::isnan (lastTold) && lastTold != value)
        watched[(size_t) index] = lastTold;
}

bool HostTells::IsStaleEcho (int index, float value) noexcept
{
    if (! Valid (index))
        return false;
    const float echo = watched[(size_t) index];
    if (std::isnan (echo))
        return false;
    if (echo == value)
        return true;
    watched[(size_t) index] = none;
    return false;
}
