/*
 * Runs host-side editor sessions in which each plug-in instance is linked to a simulated unit, its
 * editor shown in a HostWindow, and checks that the remaining instances keep working while others
 * leave. A Session holds the instance, its editor and the window around it; createLinked makes the
 * instance, open adds editor and window, and close removes the editor before the window. The
 * display is judged by pictures polled until they settle in the watched places.
 * expectTheOthersGoOn runs each life in turn: it either reopens closed windows of instances that
 * all survived, or removes everything and links fresh instances.
 */
#include "HostedEditorSessionTest.h"
#include "TestEnvironment.h"

#include "HostedPlugins.h"

#include <algorithm>
#include <cmath>

using namespace HostedDisplay;
using namespace HostedEditorSession;
using HostedUnits::inputAddress;
using HostedUnits::meterFaceAddress;
using HostedUnits::unitRange;

namespace
{
constexpr float restingComp = -8000.0f;   // the needle well left of upright

// The host's change reaches the unit before the window has repainted it, so the picture taken
// before a hand movement may still show the unit's earlier position, which an instance of a
// new session also recalls: a hand that moved back there would change nothing to see.
int handValueOtherThan (int heldBefore, int preferred)
{
    // If the preferred value is the one held before, the other end is used: preferred 200 with 200
    // held gives 850, and 850 with 850 held gives 200.
    constexpr int low = 200, high = 850;
    return preferred != heldBefore ? preferred : preferred == low ? high : low;
}
}   // namespace

namespace HostedEditorSession
{
double now()
{
    // Only differences of this counter are used, as elapsed milliseconds.
    return juce::Time::getMillisecondCounterHiRes();
}

float Session::knobValue (int parameter) const
{
    // Rounds to two decimals, e.g. 0.4567 becomes 45.67, then 46, then 0.46.
    return std::round (value (parameter) * 100.0f) / 100.0f;
}

juce::Image Session::picture() const
{
    // Without a window the result is an invalid image, which the waits treat as not yet shown.
    return window != nullptr ? shownOnTheDisplay (*window) : juce::Image();
}

juce::Image Session::steadyPicture() const
{
    // Pictures are taken 50 ms apart until two in a row look the same in every watched place, for
    // at most 40 readings (about two seconds of pumping). The last one is returned even if it
    // never settled, and with no watched places the second picture is returned at once.
    auto last = picture();
    for (int reading = 0; reading < 40; ++reading)
    {
        PluginHost::pumpMessages (50);
        auto next = picture();
        if (std::all_of (watchedPlaces.begin(), watchedPlaces.end(),
                         [&] (const auto& place) { return looksTheSame (last, next, place); }))
            return next;
        last = next;
    }
    return last;
}
}   // namespace HostedEditorSession

//==============================================================================
void HostedEditorSessionTest::removeInstances()
{
    // Each session's editor and window go through close before the sessions themselves are
    // destroyed with their instances.
    for (auto& session : sessions)
        close (*session);
    sessions.clear();
}

SimulatedUnit& HostedEditorSessionTest::startUnit (const std::string& address, int input)
{
    // Every unit starts showing the meter face and with both comp values at the resting position.
    return HostedWindowTest::startUnit (address, input,
                                        [] (SimulatedUnit& unit)
                                        {
                                            unit.setControl (meterFaceAddress, { meterFace, 23, 0, 0, 0 });
                                            unit.setComp (restingComp, restingComp);
                                        });
}

HostedEditorSessionTest::Session& HostedEditorSessionTest::createLinked (const SimulatedUnit& unit)
{
    // The session is recorded before the instance is created, so a failed creation still leaves a
    // session (with a null instance) for removeInstances to clear.
    sessions.push_back (std::make_unique<Session>());
    auto& session = *sessions.back();
    session.instance = create();
    if (session.instance != nullptr)
    {
        EXPECT_TRUE (linksWithin (*session.instance, unit, 30000));
    }
    return session;
}

void HostedEditorSessionTest::open (Session& session, juce::Point<int> position)
{
    ASSERT_NE (session.instance, nullptr);
    session.editor.reset (session.instance->createEditorIfNeeded());
    ASSERT_NE (session.editor, nullptr);
    session.window = std::make_unique<HostWindow> (*session.editor, position);
    // A failed assertion leaves the session half open; callers then find no valid panel.
    ASSERT_NE (session.window->getPeer(), nullptr);
}

double HostedEditorSessionTest::close (Session& session)
{
    // The returned milliseconds cover only the editor's deletion; the window is destroyed
    // afterwards.
    const auto start = now();
    session.editor.reset();
    const auto took = now() - start;
    session.window.reset();
    return took;
}

juce::Image HostedEditorSessionTest::waitForThePanel (const Session& session)
{
    juce::Image shown;
    // Polls until the panel's tones appear or picturesTimeoutMs passes, then waits for a settled
    // picture; an invalid image means the panel never showed.
    const bool shows = PluginHost::pumpUntil (
        [&]
        {
            shown = session.picture();
            return showsThePanel (shown);
        },
        picturesTimeoutMs);
    return shows ? session.steadyPicture() : juce::Image();
}

bool HostedEditorSessionTest::waitForPicture (const Session& session, juce::Image& shown,
                                              const std::function<bool (const juce::Image&)>& condition, int timeoutMs)
{
    return PluginHost::pumpUntil (
        [&]
        {
            // The condition is judged only on settled pictures, so a half-finished repaint cannot
            // pass it.
            shown = session.steadyPicture();
            return condition (shown);
        },
        timeoutMs);
}

void HostedEditorSessionTest::moveByHand (SimulatedUnit& unit, int address, int value, int maximum)
{
    unit.setControl (address, { value, maximum, 0, 0, 1 });
}

bool HostedEditorSessionTest::unitHolds (const SimulatedUnit& unit, float pluginValue)
{
    // The unit's raw value is compared with the plug-in value scaled by unitRange, within 1.5 unit
    // steps to absorb rounding either way.
    return std::abs ((float) unit.control (inputAddress).value - pluginValue * (float) unitRange) < 1.5f;
}

std::vector<HostedEditorSessionTest::Session*> HostedEditorSessionTest::linkedWithWindows (size_t count)
{
    // Unit n is stored under number n + 1 before any instance exists, and the count of finished
    // device checks is taken so that a later wait can see a new one.
    for (size_t n = 0; n < count; ++n)
        HostedUnits::storeAddress ((int) n + 1, units[n]->identity().address);
    const auto checksBefore = TestEnvironment::linesInThePluginsLog ("Check Device Thread ended");

    std::vector<Session*> made;
    for (size_t n = 0; n < count; ++n)
    {
        // The others get their units from the master's lists, ready after its first check.
        if (n == 1)
        {
            EXPECT_TRUE (waitForTheMastersLists (checksBefore));
        }
        made.push_back (&createLinked (*units[n]));
        // An empty result makes the caller's size assertion fail.
        if (made.back()->instance == nullptr)
            return {};
    }
    for (size_t n = 0; n < count; ++n)
    {
        // Windows stack 250 pixels apart, so the second opens at (40, 270) and the third at (40,
        // 520).
        open (*made[n], { 40, 20 + 250 * (int) n });
        if (! waitForThePanel (*made[n]).isValid())
        {
            ADD_FAILURE() << "window " << n + 1 << " never showed the panel";
            return {};
        }
    }
    return made;
}

void HostedEditorSessionTest::removeAll()
{
    removeInstances();
    // Lets messages posted while the instances were removed run before anything new is created.
    PluginHost::pumpMessages (100);
}

bool HostedEditorSessionTest::hostChangeArrives (Session& session, const SimulatedUnit& unit, float value)
{
    session.automate (0, value);
    // How soon it arrives is the benchmarks' figure; three instances with windows on a loaded
    // machine took longer than half a second here.
    return PluginHost::pumpUntil ([&] { return unitHolds (unit, value); }, 3000);
}

bool HostedEditorSessionTest::windowFollows (const Session& session, SimulatedUnit& unit, int handValue)
{
    // The baseline is taken settled so a repaint still in progress is not mistaken for the hand's
    // effect.
    const auto before = session.steadyPicture();
    moveByHand (unit, inputAddress, handValue);
    juce::Image shown;
    const bool follows = waitForPicture (
        session, shown, [&] (const juce::Image& p) { return looksDifferent (before, p, inputKnobPlace); });
    // The unit's moved-by-hand state for the input is cleared whether or not the window followed,
    // so the next step starts from it cleared.
    unit.setMovedByHand (inputAddress, false);
    PluginHost::pumpMessages (100);
    return follows;
}

void HostedEditorSessionTest::expectTheOthersGoOn (const std::vector<WindowLife>& lives, size_t instanceCount)
{
    const std::array<std::string, 3> addresses { unitA, unitB, unitC };
    // Units get inputs 300, 400 and 500 in turn.
    for (size_t n = 0; n < instanceCount; ++n)
        startUnit (addresses[n], 300 + 100 * (int) n);

    std::vector<Session*> made;
    for (const auto& life : lives)
    {
        SCOPED_TRACE (life.name);
        // Instances that all stayed open their windows again; else the host starts anew.
        if (made.size() == instanceCount
            && std::all_of (made.begin(), made.end(), [] (auto* m) { return m->instance != nullptr; }))
        {
            for (size_t n = 0; n < instanceCount; ++n)
            {
                if (made[n]->window != nullptr)
                    continue;
                open (*made[n], { 40, 20 + 250 * (int) n });
                ASSERT_TRUE (waitForThePanel (*made[n]).isValid())
                    << "window " << n + 1 << " never showed the panel again";
            }
        }
        else
        {
            removeAll();
            made = linkedWithWindows (instanceCount);
        }
        ASSERT_EQ (made.size(), instanceCount);
        // Both flags start true for each life, since every instance has an open window at this
        // point.
        std::vector<bool> present (instanceCount, true), windowOpen (instanceCount, true);
        int step = 0;
        for (const auto going : life.order)
        {
            SCOPED_TRACE ("instance " + std::to_string (going + 1) + " leaves");
            close (*made[going]);
            windowOpen[going] = false;
            if (life.instanceGoesToo)
            {
                made[going]->instance.reset();
                present[going] = false;
            }
            ++step;
            for (size_t n = 0; n < instanceCount; ++n)
            {
                if (! present[n])
                    continue;
                // Each step and instance gets its own target: step 1, instance 1 gives 0.3; step
                // 2, instance 3 gives 0.6.
                const auto value = 0.1f + 0.2f * (float) step + 0.05f * (float) n;
                const auto heldBefore = units[n]->control (inputAddress).value;
                EXPECT_TRUE (hostChangeArrives (*made[n], *units[n], value))
                    << "instance " << n + 1 << ": its unit holds " << units[n]->control (inputAddress).value << ", not "
                    << value * unitRange;
                if (windowOpen[n])
                {
                    EXPECT_TRUE (
                        windowFollows (*made[n], *units[n], handValueOtherThan (heldBefore, step % 2 == 0 ? 200 : 850)))
                        << "window " << n + 1 << " stopped following its unit";
                }
            }
        }
    }
}
