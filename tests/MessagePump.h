#pragma once

// The message loop turned by hand, for the tests and the benchmarks: every wait of theirs that
// runs the message thread's messages comes here. JUCE's MessageManager::runDispatchLoopUntil
// ends by the wall clock (Time::currentTimeMillis, gettimeofday): a clock that a time server
// stepped back during a turn kept it running for as long as the step, printing nothing, and a
// step forward ended it at once. This loop is JUCE's, ended by the monotonic clock instead.
// Nothing in tests/ or bench/ calls runDispatchLoopUntil (tests/tools/no-wall-clock-pump.cmake
// fails the suite when one does).
#include <juce_events/juce_events.h>

namespace juce
{
// One turn of the system's message queue: true when it dispatched something. JUCE defines it
// (juce_linux_Messaging.cpp) with external linkage and declares it only where its own loops
// use it; the tests and the benchmarks compile JUCE in, so this declaration links.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}   // namespace juce

namespace MessagePump
{
// Dispatches the messages that come for the given time of the monotonic clock, or until the
// message manager has been told to stop its loop. A message that holds the thread past the
// deadline makes the run that much longer, as with JUCE's loop. Message thread.
inline void runFor (double milliseconds)
{
    JUCE_ASSERT_MESSAGE_THREAD
    auto* const messageManager = juce::MessageManager::getInstance();
    const auto deadline = juce::Time::getMillisecondCounterHiRes() + milliseconds;

    while (! messageManager->hasStopMessageBeenSent())
    {
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);

        if (juce::Time::getMillisecondCounterHiRes() >= deadline)
            break;
    }
}
}   // namespace MessagePump
