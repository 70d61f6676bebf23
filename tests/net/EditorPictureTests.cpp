// The window's pictures come from its picture loader, each at the pixels the window draws it
// into: the panel at every GUI size, a new set after a change of size with the old one let
// go, and the loading view's spinner only while that view shows. Snapshots at the smallest
// common, a middle and the largest GUI size are written next to the test log
// (VELLMORIN_SNAPSHOTS names another folder).
#include "NetTestSupport.h"
#include "WindowSnapshots.h"
#include "WindowTestSupport.h"

#include "core/KnobIndex.h"
#include "editor/WindowPictureCache.h"
#include "ui/Knob.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>

namespace
{
using WindowTestSupport::linkTimeoutMs;

class EditorPictureTest : public ::testing::Test
{
protected:
    void SetUp() override { TestEnvironment::clearProductFolder(); }

    void TearDown() override
    {
        window.close();
        PluginHost::pumpMessages (20);
    }

    void startUnit()
    {
        unit.setStatusInterval (30);
        ASSERT_TRUE (unit.start()) << unit.lastError();
    }

    void open (float guiSize)
    {
        window.processor = std::make_unique<VellmorinProcessor>();
        window.data().SetSize (guiSize);
        window.editor.reset (dynamic_cast<VellmorinEditor*> (window.processor->createEditorIfNeeded()));
        ASSERT_NE (window.editor, nullptr);
        window.editor->setVisible (true);
    }

    VellmorinEditor& editor() { return *window.editor; }

    // The loader has handed over the pictures of the window's present size.
    bool hasPicturesOfItsSize()
    {
        const auto* pictures = editor().GetPanelPictures();
        return pictures != nullptr && pictures->sizes == editor().GetPictureSizes();
    }

    // Every picture of the panel lands on its widget's pixels unchanged; a strip drawn larger
    // than its frames keeps its own frames, all of them.
    void expectPicturesFitTheirWidgets()
    {
        const auto& pictures = *editor().GetPanelPictures();
        const auto pixels = [] (const juce::Image& image)
        { return juce::Point<int> (image.getWidth(), image.getHeight()); };
        const auto area = [] (const juce::Component& widget)
        { return juce::Point<int> (widget.getWidth(), widget.getHeight()); };
        EXPECT_EQ (pixels (pictures.frontPlate), area (editor()));
        for (int k = 1; k <= VellmorinEditor::faceCount; ++k)
            EXPECT_EQ (pixels (pictures.faces[(size_t) k]), area (editor().GetMeterFace (true, k))) << "face " << k;
        for (int k = 1; k <= VellmorinEditor::stripCount; ++k)
            EXPECT_EQ (pixels (pictures.programStrips[(size_t) k]), area (editor().GetProgramStrip (true, k)))
                << "strip " << k;

        constexpr int fullKnobSide = 250;
        for (const auto& [index, frames] : { std::pair { KnobInputL, 180 }, std::pair { KnobMode, 12 } })
        {
            const auto& knob = *window.processor->GetKnob (index);
            EXPECT_EQ (knob.getNumFrames(), frames) << "knob " << index;
            EXPECT_EQ (knob.getFrameWidth(), std::min (knob.getWidth(), fullKnobSide)) << "knob " << index;
        }
    }

    SimulatedUnit unit { SimulatedUnit::Identity::at (unitAddress) };
    WindowTestSupport::WindowedInstance window;
};
}   // namespace

TEST_F (EditorPictureTest, AtEveryGuiSizeThePicturesHaveThePixelsOfTheirWidgets)
{
    unit.setControl (6, { 5, 23, 0, 0, 0 });   // a meter face with its needle
    startUnit();
    for (const float guiSize : { 0.1f, 1.0f, VellmorinEditor::largestGuiSize })
    {
        const auto name = juce::String (guiSize, 1);
        SCOPED_TRACE ("GUI size " + name);
        open (guiSize);
        ASSERT_TRUE (window.reachesView (ViewStereo));
        ASSERT_TRUE (window.paintUntil ([&] { return hasPicturesOfItsSize(); }, WindowTestSupport::picturesTimeoutMs));
        expectPicturesFitTheirWidgets();
        WindowSnapshots::save (editor(), "pictures-stereo-" + name);

        editor().GetPresetsButton().triggerClick();
        window.paintUntil ([] { return false; }, 300);   // the page's background arrives meanwhile
        WindowSnapshots::save (editor(), "pictures-presets-" + name);
        window.close();
        PluginHost::pumpMessages (20);
    }
}

// A new GUI size brings a set of that size; the set of the old size is let go, so that the
// process holds the pictures of the size it shows and no others, and a closed window leaves
// none with its instance.
TEST_F (EditorPictureTest, AChangeOfGuiSizeBringsPicturesOfTheNewSizeAndLetsTheOldGo)
{
    startUnit();
    open (0.1f);
    ASSERT_TRUE (window.reachesView (ViewStereo));
    ASSERT_TRUE (window.paintUntil ([&] { return hasPicturesOfItsSize(); }, WindowTestSupport::picturesTimeoutMs));
    const auto* before = editor().GetPanelPictures();

    window.data().SetSize (1.0f);
    window.data().SetResizeRequest (true);
    ASSERT_TRUE (window.paintUntil ([&] { return editor().getWidth() == 1600 && hasPicturesOfItsSize(); },
                                    WindowTestSupport::picturesTimeoutMs));
    EXPECT_NE (editor().GetPanelPictures(), before);
    expectPicturesFitTheirWidgets();
    EXPECT_EQ (WindowPictureCache::heldBytes(), editor().GetPanelPictures()->bytes());

    // The instance outlives its window and keeps its knobs, but not the window's frames.
    window.editor.reset();
    EXPECT_EQ (window.processor->GetKnob (KnobInputL)->getNumFrames(), 0);
    EXPECT_EQ (window.processor->GetKnob (KnobMode)->getNumFrames(), 0);
}

// While a unit slow to answer keeps the search going, the loading view shows the loader's
// spinner at its own size; the spinner goes once the view is over.
TEST_F (EditorPictureTest, TheLoadingViewShowsTheLoadersSpinnerOnlyWhileItShows)
{
    unit.setFault (SimulatedUnit::Fault::slow);
    unit.setSlowReplyMs (3000);
    startUnit();
    open (0.1f);
    auto& spinner = editor().GetLoadingSpinner();
    ASSERT_TRUE (window.paintUntil ([&] { return spinner.getNumFrames() > 0; }, WindowTestSupport::picturesTimeoutMs));
    EXPECT_EQ (spinner.getNumFrames(), 150);
    EXPECT_EQ (spinner.getFrameWidth(), spinner.getWidth());
    EXPECT_EQ (spinner.getWidth(), 165);
    WindowSnapshots::save (editor(), "pictures-loading-0.1");

    unit.setFault (SimulatedUnit::Fault::none);
    ASSERT_TRUE (window.reachesView (ViewStereo));
    window.paintUntil ([] { return false; }, 100);
    EXPECT_EQ (spinner.getNumFrames(), 0);
}
