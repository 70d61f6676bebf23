// The preset page through the built binaries, as an engineer works it: presets in the preset
// root are listed on the page, a click on a row loads that preset, the host hears its values
// and the linked unit receives them, and the window closes while the page is shown.

#include "CallWatchdog.h"
#include "HostedFormatTest.h"
#include "HostedUnits.h"
#include "TestEnvironment.h"
#include "core/SettingsDocument.h"
#include "presets/PresetFiles.h"
#include "sim/SimulatedUnit.h"
#include "ui/GuiScale.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <tuple>

using Format = PluginHost::Format;
using namespace HostedDisplay;
using HostedUnits::attackRAddress;
using HostedUnits::inputAddress;
using HostedUnits::modeAddress;
using HostedUnits::outputAddress;
using HostedUnits::unitRange;

namespace
{
constexpr int inputKnob = 0, modeKnob = 2, outputKnob = 3, meterKnob = 8, attackRKnob = 10;

// The window opens at the default GUI size.
int scaled (int base)
{
    return GuiScale::scaled (base, 0.1f);
}

juce::Point<int> presetsButton()
{
    return { scaled (743) + scaled (50) / 2, scaled (7) + scaled (15) / 2 };
}

// The page's first column lists the preset root. Its table sits inset within the column's
// place, the rows under a one-pixel outline and the header (JUCE's default heights).
juce::Rectangle<int> rootColumn()
{
    return { scaled (7), scaled (5), scaled (150), scaled (219 - 10) };
}

juce::Point<int> rowOfTheRoot (int row)
{
    constexpr int tableInset = 8, outline = 1, headerHeight = 28, rowHeight = 22;
    const auto table = rootColumn().reduced (tableInset);
    return { table.getCentreX(), table.getY() + outline + headerHeight + row * rowHeight + rowHeight / 2 };
}

// Presets that differ in three knobs; the others rest as a session of program 3 has them.
struct Preset
{
    const char* fileName;
    float input, output, attackR;

    std::array<float, SettingsDocument::knobCount> knobValues() const
    {
        std::array<float, SettingsDocument::knobCount> values {};
        for (int index = 0; index < SettingsDocument::knobCount; ++index)
            values[(size_t) index] = index < 16 && index != meterKnob ? 0.5f : 0.0f;
        values[inputKnob] = input;
        values[outputKnob] = output;
        values[attackRKnob] = attackR;
        values[modeKnob] = (float) unitProgram;
        return values;
    }
};

// Listed folders first, then files by name: Bright is row 0, Dark row 1.
const Preset bright { "Bright.fxb", 0.3f, 0.62f, 0.12f };
const Preset dark { "Dark.fxb", 0.71f, 0.25f, 0.84f };

class HostedPresetPageTest : public HostedWindowTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE (HostedWindowTest::SetUp());

        presetRoot = PresetFiles::RootFolder ("Vellmorin");
        ASSERT_TRUE (presetRoot.isAChildOf (TestEnvironment::home())) << presetRoot.getFullPathName();
        presetRoot.deleteRecursively();
        ASSERT_TRUE (presetRoot.createDirectory());
    }

    void removeInstances() override { instance.reset(); }

    // In the plug-in's own file layout, as its "Save" writes it.
    void writePreset (const Preset& preset) const
    {
        const auto file = presetRoot.getChildFile (preset.fileName);
        const auto document = SettingsDocument::build ({ preset.knobValues() }, SettingsDocument::FileKind::presetFile);
        ASSERT_TRUE (document->writeTo (file)) << file.getFullPathName();
    }

    // An instance that has linked the unit.
    void createLinked()
    {
        instance = create();
        ASSERT_NE (instance, nullptr);
        ASSERT_TRUE (linksWithin (*instance, *unit, 30000));
    }

    juce::Image picture() const { return window != nullptr ? shownOnTheDisplay (*window) : juce::Image(); }

    // The two presets in the root, a linked instance that holds neither, its window on the page.
    void showThePageOfTwoPresets()
    {
        writePreset (bright);
        writePreset (dark);
        unit = &startUnit (unitAddress, unitInput);
        createLinked();
        ASSERT_FALSE (HasFatalFailure());
        ASSERT_FALSE (hostHolds (bright) || hostHolds (dark));
        // Below the other window tests' windows, which open above. Scenarios that click take
        // turns (a resource lock of the test build).
        openEditor (*instance, { 40, 780 });
        ASSERT_FALSE (HasFatalFailure());
        showThePresetPage();
    }

    // With the panel shown, "Presets" shows the page.
    void showThePresetPage()
    {
        juce::Image panel;
        ASSERT_TRUE (PluginHost::pumpUntil (
            [&]
            {
                panel = picture();
                return showsThePanel (panel);
            },
            picturesTimeoutMs))
            << "the window never showed the panel";
        PluginHost::pumpMessages (300);
        panel = picture();

        click (presetsButton());
        juce::Image page;
        // A reading can catch a part that another test's window covered before it is repainted:
        // the page counts as shown once two readings apart agree and differ from the panel.
        juce::Image before;
        ASSERT_TRUE (PluginHost::pumpUntil (
            [&]
            {
                before = page;
                page = picture();
                return looksDifferent (panel, page, rootColumn()) && before.isValid()
                       && looksTheSame (before, page, rootColumn());
            },
            8000))
            << "\"Presets\" did not show the page: " << changeAt (panel, page, rootColumn());
        PluginHost::pumpMessages (200);
    }

    void click (juce::Point<int> at)
    {
        Mouse mouse (*window);
        mouse.press (at);
        mouse.release();
    }

    float value (int parameter) const { return instance->getParameters()[parameter]->getValue(); }

    bool hostHolds (const Preset& preset) const { return hostMisses (preset).empty(); }

    // The parameters the host reads off the preset's values, with what it reads.
    std::string hostMisses (const Preset& preset) const
    {
        std::string missed;
        for (const auto& [name, parameter, wanted] :
             { std::tuple ("Input L", inputKnob, preset.input), std::tuple ("Output L", outputKnob, preset.output),
               std::tuple ("Attack R", attackRKnob, preset.attackR) })
            if (std::abs (value (parameter) - wanted) >= 0.006f)
                missed += std::string (missed.empty() ? "" : ", ") + name + " at " + std::to_string (value (parameter))
                          + " for " + std::to_string (wanted);
        return missed;
    }

    bool unitHolds (int address, float pluginValue) const
    {
        return std::abs ((float) unit->control (address).value - pluginValue * (float) unitRange) < 1.5f;
    }

    bool unitHolds (const Preset& preset) const
    {
        return unitHolds (inputAddress, preset.input) && unitHolds (outputAddress, preset.output)
               && unitHolds (attackRAddress, preset.attackR);
    }

    std::string hostAndUnit() const
    {
        return "the host reads input " + std::to_string (value (inputKnob)) + ", output "
               + std::to_string (value (outputKnob)) + ", attack R " + std::to_string (value (attackRKnob))
               + "; the unit holds input " + std::to_string (unit->control (inputAddress).value) + ", output "
               + std::to_string (unit->control (outputAddress).value) + ", attack R "
               + std::to_string (unit->control (attackRAddress).value);
    }

    juce::File presetRoot;
    SimulatedUnit* unit = nullptr;
    std::unique_ptr<juce::AudioPluginInstance> instance;
};
}   // namespace

// Two presets in the preset root, a unit linked: "Presets" shows the page, and each click on
// a preset's row moves the host's parameters and the unit to that preset's values, a click on
// the row already selected too (after the host moved a knob away). The window then closes
// with the page shown, and the instance goes on serving the host and the unit.
TEST_P (HostedPresetPageTest, ClickedPresetsReachTheHostAndTheUnit)
{
#if defined(__SANITIZE_ADDRESS__)
    // Slowed down several times, the plug-in's clicks race other tests' windows closing on the
    // shared display (JUCE asks the server about the window stack on every click). The page's
    // own tests run in this build; this scenario runs in the release build.
    GTEST_SKIP() << "real clicks on the built plug-in's window are judged in the release build";
#endif
    ASSERT_NO_FATAL_FAILURE (showThePageOfTwoPresets());

    struct Case
    {
        const char* name;
        int row;
        const Preset& preset;
        bool hostMovesAwayFirst;
    };
    const std::array<Case, 3> cases { {
        { "the first preset", 0, bright, false },
        { "the second preset", 1, dark, false },
        { "the selected row again", 1, dark, true },
    } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        if (c.hostMovesAwayFirst)
        {
            instance->getParameters()[inputKnob]->setValue (0.05f);
            instance->getParameters()[outputKnob]->setValue (0.95f);
            ASSERT_TRUE (PluginHost::pumpUntil (
                [&] { return unitHolds (inputAddress, 0.05f) && unitHolds (outputAddress, 0.95f); }, 5000))
                << hostAndUnit();
        }

        unit->clearReceived();
        click (rowOfTheRoot (c.row));
        const bool hostHeard = PluginHost::pumpUntil ([&] { return hostHolds (c.preset); }, 3000);
        EXPECT_TRUE (hostHeard) << "the host did not hear " << c.preset.fileName << ": " << hostMisses (c.preset);
        const bool unitGot = PluginHost::pumpUntil ([&] { return unitHolds (c.preset); }, 5000);
        EXPECT_TRUE (unitGot) << "the unit did not get " << c.preset.fileName << ": " << hostAndUnit();
        EXPECT_FALSE (HostedUnits::pathsTo (*unit, "/knob?").empty());
        // Neither the unit's next reports nor the window take the loaded values back.
        PluginHost::pumpMessages (500);
        EXPECT_TRUE ((! hostHeard || hostHolds (c.preset)) && (! unitGot || unitHolds (c.preset)))
            << c.preset.fileName << " did not stay: " << hostAndUnit();
    }

    EXPECT_LT (closeEditor(), HostedBounds::windowCloseMs()) << "closing the window on the page hung";

    // The instance lives on without its window: the host's automation still reaches the unit.
    instance->getParameters()[inputKnob]->setValue (0.4f);
    EXPECT_TRUE (PluginHost::pumpUntil ([&] { return unitHolds (inputAddress, 0.4f); }, 5000)) << hostAndUnit();
}

INSTANTIATE_FOR_BOTH_FORMATS (HostedPresetPageTest);

namespace
{
class HostedPresetPagePipeTest : public HostedPresetPageTest
{
};
}   // namespace

// A named pipe in the preset root is listed first. A real click on its row loads nothing and
// holds nothing (the host's message thread used to wait in the pipe's open for good); a click
// on a preset's row then loads that preset.
TEST_P (HostedPresetPagePipeTest, APipesRowLoadsNothingAndThePresetClickedNextLoads)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "real clicks on the built plug-in's window are judged in the release build";
#endif
    const auto pipe = presetRoot.getChildFile ("b.fxb");
    ASSERT_EQ (::mkfifo (pipe.getFullPathName().toRawUTF8(), 0644), 0);
    ASSERT_NO_FATAL_FAILURE (showThePageOfTwoPresets());

    {
        const CallWatchdog watchdog ("the click on the pipe's row", CallWatchdog::releasePipe (pipe));
        click (rowOfTheRoot (0));
        PluginHost::pumpMessages (500);   // the page and the instance serve the click
    }
    EXPECT_FALSE (hostHolds (bright) || hostHolds (dark)) << hostAndUnit();
    EXPECT_TRUE (pipe.exists());

    click (rowOfTheRoot (1));
    EXPECT_TRUE (PluginHost::pumpUntil ([&] { return hostHolds (bright); }, 3000)) << hostMisses (bright);
    EXPECT_TRUE (PluginHost::pumpUntil ([&] { return unitHolds (bright); }, 5000)) << hostAndUnit();
}

INSTANTIATE_TEST_SUITE_P (Formats, HostedPresetPagePipeTest, testing::Values (Format::vst3), HostedPlugins::testName);
