#include "EditorPresetPage.h"

#include "BenchFigures.h"
#include "EditorBenchRun.h"
#include "PresetLibrary.h"
#include "TestEnvironment.h"
#include "core/GlobalData.h"
#include "core/ProductConstants.h"
#include "presets/PresetFiles.h"
#include "presets/PresetMain.h"
#include "presets/TableDemoComponent.h"

#include <cstdio>
#include <memory>

namespace EditorBench
{
namespace
{
// A host's borderless window around the editor on the virtual display, counting the paints
// the display asks of it: every paint of the window ends in its paintOverChildren, whatever
// part of it changed.
class CountingHostWindow : public juce::Component
{
public:
    explicit CountingHostWindow (VellmorinEditor& editorToShow) : editor (editorToShow)
    {
        setOpaque (true);
        addAndMakeVisible (editor);
        setSize (editor.getWidth(), editor.getHeight());
        setVisible (true);
        addToDesktop (0);
    }

    ~CountingHostWindow() override
    {
        removeFromDesktop();
        removeChildComponent (&editor);   // the host owns the editor, not its window
    }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::black); }
    void paintOverChildren (juce::Graphics&) override { ++paints; }
    void childBoundsChanged (juce::Component* child) override
    {
        if (child != nullptr)
            setSize (child->getWidth(), child->getHeight());
    }

    bool shown() const { return isShowing() && getPeer() != nullptr; }

    int paints = 0;

private:
    VellmorinEditor& editor;
};

struct PageFigures
{
    Cpu closed, panel, page;
    double panelPaintsPerSecond = -1, pagePaintsPerSecond = -1;
    int firstSecondPaints = -1;   // the page's paints in its first second: the switch, its background
    int rowsListed = 0;           // the page's root column
    bool shown = false, reachedPage = false;
};

// The CPU time per second with a frame every editorFrameMs, and the window's paints per second
// over the same time.
Cpu cpuAndPaints (int seconds, const std::function<void()>& frame, CountingHostWindow& window, double& paintsPerSecond)
{
    window.paints = 0;
    const auto start = now();
    const auto cpu = cpuPerSecond (seconds, frame);
    paintsPerSecond = window.paints * 1000.0 / (now() - start);
    return cpu;
}

// One linked instance, its preset root holding the library: window closed, then open on the
// virtual display on the panel, then on the preset page that the Presets button opens, left
// alone. The page's first second (the switch, and its background picture arriving) is not
// counted.
PageFigures measurePresetPage (VellmorinProcessor& processor, std::unique_ptr<VellmorinEditor>& editor,
                               SimulatedUnit& unit, int seconds)
{
    PageFigures figures;
    const auto meters = [&] { moveMeters (unit); };
    pump (500);
    figures.closed = cpuPerSecond (seconds, meters);

    if (openToStereoPaint (processor, editor).toPanelMs < 0)
        return figures;
    auto window = std::make_unique<CountingHostWindow> (*editor);
    pump (500);
    figures.shown = window->shown();
    if (! figures.shown)
        return figures;
    figures.panel = cpuAndPaints (seconds, meters, *window, figures.panelPaintsPerSecond);

    editor->GetPresetsButton().triggerClick();
    window->paints = 0;
    pump (1000);
    figures.firstSecondPaints = window->paints;
    figures.reachedPage = editor->GetViewMode() == ViewPresets;
    if (auto* column = editor->GetPresetPage().GetColumn (0))
        figures.rowsListed = column->GetNames().size();
    if (figures.reachedPage)
        figures.page = cpuAndPaints (seconds, meters, *window, figures.pagePaintsPerSecond);

    window.reset();
    closeEditor (editor);
    return figures;
}

void printPresetPage (const PageFigures& figures, int seconds)
{
    std::printf (
        "4. The preset page on the virtual display, a preset root of %d presets and %d folders (%d rows listed),\n"
        "   unit status every %d ms, %d s each, in a process of its own"
        "   ms per second: process   message thread   paints/s\n",
        PresetLibrary::presetCount, PresetLibrary::folderCount, figures.rowsListed, statusIntervalMs, seconds);
    if (! figures.shown || ! figures.reachedPage)
    {
        std::printf ("   the window did not show on the display or did not reach the preset page: no figures\n");
        return;
    }
    const auto line = [] (const char* what, Cpu cpu, double paints)
    {
        std::printf ("   %-64s %9.2f %9.2f", what, cpu.process, cpu.messageThread);
        if (paints >= 0)
            std::printf (" %12.1f", paints);
        std::printf ("\n");
    };
    line ("window closed", figures.closed, -1);
    line ("window open on the panel (stereo view)", figures.panel, figures.panelPaintsPerSecond);
    line ("window open on the preset page, left alone", figures.page, figures.pagePaintsPerSecond);

    // The difference to the closed window, in percent of one core.
    const auto share = [&] (Cpu open) { return (open.process - figures.closed.process) / 10.0; };
    const auto threadShare = [&] (Cpu open) { return (open.messageThread - figures.closed.messageThread) / 10.0; };
    std::printf ("   the open window's share, %-30s %6.2f %% (message thread %5.2f %%)\n",
                 "on the panel:", share (figures.panel), threadShare (figures.panel));
    const bool pageMet = share (figures.page) <= cpuTargetPercent;
    const bool noMoreThanPanel = share (figures.page) <= share (figures.panel);
    std::printf ("   the open window's share, %-30s %6.2f %% (message thread %5.2f %%)   target <= %.0f %%: %s,"
                 " no more than the panel: %s\n",
                 "on the preset page:", share (figures.page), threadShare (figures.page), cpuTargetPercent,
                 BenchFigures::verdict (pageMet), BenchFigures::verdict (noMoreThanPanel));
    std::printf ("   %-64s %9d\n", "paints of the page in its first second (the switch, its background)",
                 figures.firstSecondPaints);
    std::printf ("   %-64s %9.1f   target 0: %s\n", "paints per second of the page left alone, after its first second",
                 figures.pagePaintsPerSecond, BenchFigures::verdict (figures.pagePaintsPerSecond == 0.0));
}
}   // namespace

int measurePresetPageRun (SimulatedUnit& unit, int cpuSeconds)
{
    const auto root = PresetFiles::RootFolder (ProductConstants().GetProductName());
    if (root == juce::File() || ! PresetLibrary::fill (root))
    {
        std::printf ("the preset library could not be made under %s\n",
                     TestEnvironment::home().getFullPathName().toRawUTF8());
        return 1;
    }

    auto processor = std::make_unique<VellmorinProcessor>();
    processor->GetGlobalData()->SetSize (defaultGuiSize);
    std::unique_ptr<VellmorinEditor> editor;
    int exitCode = 1;
    if (! link (*processor))
    {
        std::printf ("the instance did not link the unit within %d ms\n", linkTimeoutMs);
    }
    else
    {
        const auto figures = measurePresetPage (*processor, editor, unit, cpuSeconds);
        printPresetPage (figures, cpuSeconds);
        exitCode = figures.shown && figures.reachedPage ? 0 : 1;
    }

    editor.reset();
    pump (50);
    processor.reset();
    pump (100);
    return exitCode;
}
}   // namespace EditorBench
