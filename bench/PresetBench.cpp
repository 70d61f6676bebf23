// The preset browser with a large library: 1,000 preset files and 100 folders in the preset
// root of a home folder of its own.
// - the time to list the root (what every opening of a folder column costs);
// - the time to open the preset page: building it, which lists the root into its first
//   column, and its first paint into an image, at the smallest and the largest GUI size. The
//   first opening in the process is shown apart, since it alone decodes the page's picture.
// No unit and no network: the page is built on its own product constants and shared state.
// Run it with bench/run like the others (a virtual display for the fonts).
//
//   VellmorinPresetBench [--runs N]

#include "BenchFigures.h"
#include "PresetLibrary.h"
#include "TestEnvironment.h"
#include "core/GlobalData.h"
#include "core/ProductConstants.h"
#include "core/SafeAndLoad.h"
#include "presets/PresetFiles.h"
#include "presets/PresetMain.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdio>
#include <vector>

namespace
{
using PresetLibrary::folderCount;
using PresetLibrary::presetCount;
constexpr float guiSizes[] = { 0.1f, 1.0f };

double now()
{
    return juce::Time::getMillisecondCounterHiRes();
}

//==============================================================================
bool measureListing (const juce::File& root, int runs)
{
    std::vector<double> times;
    int listed = 0;
    for (int i = 0; i < runs; ++i)
    {
        const auto start = now();
        listed = PresetFiles::ListFolder (root).size();
        times.push_back (now() - start);
    }

    const auto summary = BenchFigures::Summary::of (times);
    std::printf ("1. listing the preset root (%d files, %d folders), %d runs\n", presetCount, folderCount, runs);
    std::printf ("   %-60s %9.2f ms\n", "median", summary.median);
    std::printf ("   %-60s %9.2f ms\n", "worst", summary.max);
    if (listed != presetCount + folderCount)
        std::printf ("   the listing held %d entries, not %d\n", listed, presetCount + folderCount);
    return listed == presetCount + folderCount;
}

//==============================================================================
struct Opening
{
    double build = 0, paint = 0;
    double total() const { return build + paint; }
};

juce::Rectangle<int> pageBounds (const ProductConstants& constants, float guiSize)
{
    const auto scaled = [guiSize] (int v) { return (int) ((float) v * guiSize + (float) v); };
    return { scaled (800), scaled (constants.GetEditorHeight()) };
}

// What the editor does when it shows the preset view: builds the page, gives it the window's
// bounds and the GUI size, and paints it.
Opening openPage (const ProductConstants& constants, GlobalData& data, float guiSize)
{
    Opening opening;
    const auto start = now();
    PresetMain page (&constants, &data);
    page.setScale (guiSize);
    page.setBounds (pageBounds (constants, guiSize));
    opening.build = now() - start;

    const auto paintStart = now();
    page.createComponentSnapshot (page.getLocalBounds());
    opening.paint = now() - paintStart;
    return opening;
}

void measurePage (const ProductConstants& constants, GlobalData& data, int runs)
{
    std::printf ("2. opening the preset page on that root: build (lists the root) and first paint into an image\n");
    const auto first = openPage (constants, data, guiSizes[0]);
    std::printf ("   %-60s %9.2f ms\n", "first opening in the process, GUI size 0.1 (picture decoded)", first.total());

    for (const auto guiSize : guiSizes)
    {
        std::vector<double> builds, paints, totals;
        for (int i = 0; i < runs; ++i)
        {
            const auto opening = openPage (constants, data, guiSize);
            builds.push_back (opening.build);
            paints.push_back (opening.paint);
            totals.push_back (opening.total());
        }

        const auto bounds = pageBounds (constants, guiSize);
        const auto label = [&] (const char* what)
        {
            return juce::String::formatted ("GUI size %.1f (%d x %d), %s, median of %d", (double) guiSize,
                                            bounds.getWidth(), bounds.getHeight(), what, runs);
        };
        std::printf ("   %-60s %9.2f ms\n", label ("build").toRawUTF8(), BenchFigures::Summary::of (builds).median);
        std::printf ("   %-60s %9.2f ms\n", label ("first paint").toRawUTF8(),
                     BenchFigures::Summary::of (paints).median);
        std::printf ("   %-60s %9.2f ms\n", label ("together").toRawUTF8(), BenchFigures::Summary::of (totals).median);
        std::printf ("   %-60s %9.2f ms\n", "   worst together", BenchFigures::Summary::of (totals).max);
    }
}
}   // namespace

int main (int argc, char** argv)
{
    // The preset root lies under the documents folder, which follows HOME.
    TestEnvironment::redirectHome();
    const int runs = BenchFigures::intArgument (argc, argv, "--runs", 20);
    int exitCode = 1;

    {
        const juce::ScopedJuceInitialiser_GUI juceInitialiser;
        const ProductConstants constants;
        GlobalData data (&constants, SafeAndLoad::GuiSettingsWriter (&constants));
        const auto root = PresetFiles::RootFolder (constants.GetProductName());

        if (root == juce::File() || ! PresetLibrary::fill (root))
        {
            std::printf ("the preset library could not be made under %s\n",
                         TestEnvironment::home().getFullPathName().toRawUTF8());
        }
        else if (measureListing (root, runs))
        {
            measurePage (constants, data, runs);
            exitCode = 0;
        }
    }

    TestEnvironment::home().deleteRecursively();
    return exitCode;
}
