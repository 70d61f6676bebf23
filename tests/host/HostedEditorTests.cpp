// The plug-in's window opened through the built binaries, the way a host opens it: the
// hosted editor goes into a top-level window on the virtual display, the plug-in's own
// window is embedded in it and lays itself out at the GUI size, closing never waits for the
// pictures or the unit, a host may open and close it many times over one instance, and the
// host's automation goes on reaching the unit while it is open.

#include "HostedFormatTest.h"
#include "HostedUnits.h"
#include "TestWaits.h"
#include "net/WindowSnapshots.h"
#include "sim/SimulatedUnit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace
{
// The panel at the default GUI size of 0.1.
constexpr int panelWidth = 880, panelHeight = 240;

using HostedDisplay::meterFace;
using HostedDisplay::picturesTimeoutMs;
using HostedDisplay::unitInput;
using HostedUnits::inputAddress;
using HostedUnits::meterFaceAddress;
using HostedDisplay::shownOnTheDisplay;
using HostedDisplay::showsThePanel;
using HostedDisplay::Tones;
using HostedDisplay::tonesOf;

using PictureCheck = bool (*) (const Tones&);

// A light page with the dark face, text and fields; the loading view is a light page with a
// coloured ring only, and no dark at all.
bool showsTheAddressEntry (const Tones& tones)
{
    return tones.light > 0.8 && tones.dark > 0.005;
}

class HostedEditorTest : public HostedWindowTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE (HostedWindowTest::SetUp());
        unit.setControl (inputAddress, { unitInput, 1023, 0, 0, 0 });
        unit.setControl (meterFaceAddress, { meterFace, 23, 0, 0, 0 });
        unit.setStatusInterval (30);
    }

    void removeInstances() override { instance.reset(); }

    void createInstance()
    {
        instance = create();
        ASSERT_NE (instance, nullptr);
    }

    // An instance that has linked the unit and taken its input position.
    void createLinked()
    {
        ASSERT_TRUE (unit.start()) << unit.lastError();
        createInstance();
        ASSERT_TRUE (PluginHost::pumpUntil ([&] { return showsTheUnitsInput (*instance, unitInput); }, 60000))
            << "no link: the input is at " << inputValue();
    }

    float inputValue() const { return instance->getParameters()[0]->getValue(); }

    bool showsThePanelSize() const { return editor->getWidth() == panelWidth && editor->getHeight() == panelHeight; }

    juce::String editorSize() const
    {
        return juce::String (editor->getWidth()) + " x " + juce::String (editor->getHeight());
    }

    // The plug-in's window takes the panel's size at once, and the host's window follows it.
    void expectThePanelSize()
    {
        EXPECT_TRUE (PluginHost::pumpUntil ([&] { return showsThePanelSize(); }, 5000)) << editorSize();
        EXPECT_EQ (window->getWidth(), editor->getWidth());
        EXPECT_EQ (window->getHeight(), editor->getHeight());
    }

    // The display shows the plug-in's own window inside the host's, in the view it should
    // end at. The last picture read is kept as a snapshot.
    void expectThePicture (PictureCheck shows, const juce::String& snapshotName)
    {
        juce::Image shown;
        const auto showsIt = [&]
        {
            shown = shownOnTheDisplay (*window);
            return shows (tonesOf (shown));
        };
        const bool reached = TestWaits::waitUntil (showsIt, picturesTimeoutMs, [] { PluginHost::pumpMessages (50); });
        const auto name = snapshotName + "-" + PluginHost::formatName (GetParam());
        if (shown.isValid())
            WindowSnapshots::save (shown, name);
        const auto tones = tonesOf (shown);
        EXPECT_TRUE (reached) << "light " << tones.light << ", dark " << tones.dark << ", black " << tones.black
                              << "; snapshot " << name;
    }

    HostedUnits::Paths knobPaths() const { return HostedUnits::pathsTo (unit, "/knob?"); }

    SimulatedUnit unit { SimulatedUnit::Identity::at ("192.0.2.10") };
    std::unique_ptr<juce::AudioPluginInstance> instance;
};
}   // namespace

// With no unit the window ends at the address entry once the search gives up, at the size
// of the panel.
TEST_P (HostedEditorTest, TheWindowOpensAtThePanelSizeWithoutAUnit)
{
    createInstance();
    openEditor (*instance);
    expectThePanelSize();
    expectThePicture (showsTheAddressEntry, "hosted-no-device");
    EXPECT_TRUE (showsThePanelSize()) << editorSize();
}

TEST_P (HostedEditorTest, TheWindowOpensAtThePanelSizeWithALinkedUnit)
{
    createLinked();
    openEditor (*instance);
    expectThePanelSize();
    expectThePicture (showsThePanel, "hosted-stereo");
    EXPECT_TRUE (showsThePanelSize()) << editorSize();
}

// The stored unit is switched on only after the session opened: the search gives up on it,
// the window shows the address entry, and once the unit answers at its stored address the
// instance links it by itself: the window leaves the address entry for the panel and the host
// hears the unit's positions. The engineer types nothing.
TEST_P (HostedEditorTest, AStoredUnitSwitchedOnLaterIsLinked)
{
    HostedUnits::storeAddress (1, unit.identity().address);
    unit.setFault (SimulatedUnit::Fault::refusing);
    ASSERT_TRUE (unit.start()) << unit.lastError();
    const auto start = juce::Time::getMillisecondCounterHiRes();
    createInstance();
    openEditor (*instance);
    expectThePicture (showsTheAddressEntry, "hosted-stored-unit-off");
    EXPECT_GT (std::abs (inputValue() - unitInput / 1023.0), 0.006) << "linked a unit that refused";

    PluginHost::pumpMessages (std::max (0, 5000 - (int) PluginHost::millisecondsSince (start)));
    unit.setFault (SimulatedUnit::Fault::none);
    EXPECT_TRUE (PluginHost::pumpUntil ([&] { return std::abs (inputValue() - unitInput / 1023.0) < 0.006; }, 15000))
        << "the unit was not linked: the input is at " << inputValue();
    expectThePicture (showsThePanel, "hosted-stored-unit-on");
    EXPECT_EQ (HostedUnits::storedAddress (1), unit.identity().address);
}

// A host closes the window whenever the user does: before the first paint, while the
// pictures still load, after they are in; it opens it again over the same instance, and may
// close the instance right after the window. Both while the instance searches and while it
// mirrors a linked unit.
TEST_P (HostedEditorTest, ClosingAndOpeningAgainNeverWaits)
{
    for (const bool linked : { false, true })
    {
        SCOPED_TRACE (linked ? "linked" : "searching");
        if (linked)
            createLinked();
        else
            createInstance();
        ASSERT_NE (instance, nullptr);

        for (const int openForMs : { 0, 5, 60, 400, 0, 30 })
        {
            SCOPED_TRACE (openForMs);
            openEditor (*instance);
            PluginHost::pumpMessages (openForMs);
            EXPECT_LT (closeEditor(), HostedBounds::windowCloseMs());
            EXPECT_EQ (instance->getActiveEditor(), nullptr);
        }

        // Still a working window after all that.
        openEditor (*instance);
        expectThePanelSize();
        expectThePicture (linked ? PictureCheck (showsThePanel) : showsTheAddressEntry,
                          linked ? "hosted-reopened-stereo" : "hosted-reopened-no-device");
        EXPECT_LT (closeEditor(), HostedBounds::windowCloseMs());

        // The window's picture loader starts again and is cut short: a host unloads the
        // module once its last instance is gone (JUCE's VST2 hosting does), so nothing of
        // the plug-in may still run when the instance has closed (a crash here otherwise).
        openEditor (*instance);
        EXPECT_LT (closeEditor(), HostedBounds::windowCloseMs());
        const auto start = juce::Time::getMillisecondCounterHiRes();
        instance.reset();
        EXPECT_LT (PluginHost::millisecondsSince (start), HostedBounds::hangMs());
    }
}

// The window mirrors the unit live while open; the host's automation must still reach the
// unit in its scale, and the window must not put the unit's older value back.
TEST_P (HostedEditorTest, AutomationReachesTheUnitWhileTheWindowIsOpen)
{
    createLinked();
    openEditor (*instance);
    // The window's first run, once its pictures are in, sends the unit its own meter face.
    const auto meterFaceRequest = "/knob?" + std::to_string (meterFaceAddress) + "/" + std::to_string (meterFace);
    ASSERT_TRUE (PluginHost::pumpUntil (
        [&]
        {
            const auto paths = knobPaths();
            return std::find (paths.begin(), paths.end(), meterFaceRequest) != paths.end();
        },
        (int) picturesTimeoutMs))
        << testing::PrintToString (knobPaths());
    unit.clearReceived();

    instance->getParameters()[0]->setValue (0.25f);
    ASSERT_TRUE (PluginHost::pumpUntil ([&] { return ! knobPaths().empty(); }, 5000));
    PluginHost::pumpMessages (1000);

    EXPECT_EQ (knobPaths(), std::vector<std::string> { "/knob?2/255.75" });
    EXPECT_EQ (unit.control (inputAddress).value, 255);
    EXPECT_FLOAT_EQ (inputValue(), 0.25f);
    EXPECT_EQ (knobText (*instance, 0), "0.25");
}

INSTANTIATE_FOR_BOTH_FORMATS (HostedEditorTest);
