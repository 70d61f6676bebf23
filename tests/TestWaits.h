#pragma once

// The tests' one bounded wait: ask until the condition holds, with a turn of the message loop
// (or of whatever the caller names) between the questions, and give up at a deadline that is
// the release build's, scaled once for this build and machine (TestDeadlines.h). The fixtures'
// own waits (PluginHost::pumpUntil, WindowTestSupport::waitFor, the painting waits) call it.
#include "MessagePump.h"
#include "TestDeadlines.h"

#include <juce_events/juce_events.h>

namespace TestWaits
{
// For what the plug-in does at once on a busy machine; a wait for something slower names its
// own time.
inline constexpr int defaultTimeoutMs = 3000;

// Asks until the condition holds, taking a turn between the questions; false once the scaled
// deadline has passed.
template <typename Condition, typename Turn>
bool waitUntil (Condition&& condition, int milliseconds, Turn&& turn)
{
    const auto deadline = juce::Time::getMillisecondCounterHiRes() + TestDeadlines::scaled (milliseconds);
    while (! condition())
    {
        if (juce::Time::getMillisecondCounterHiRes() > deadline)
            return false;
        turn();
    }
    return true;
}

// Runs the message loop for the given time. Message thread.
inline void pump (int milliseconds)
{
    MessagePump::runFor (milliseconds);
}

// Runs the message loop, in turns of turnMs, until the condition holds; true when it held in
// time. Message thread.
template <typename Condition>
bool pumpUntil (Condition&& condition, int milliseconds = defaultTimeoutMs, int turnMs = 10)
{
    return waitUntil (condition, milliseconds, [turnMs] { pump (turnMs); });
}
}   // namespace TestWaits
