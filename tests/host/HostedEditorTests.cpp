// The plug-in's window opened through the built binaries, the way a host opens it: the
// hosted editor goes into a top-level window on the virtual display, the plug-in's own
// window is embedded in it and lays itself out at the GUI size, closing never waits for the
// pictures or the unit, a host may open and close it many times over one instance, and the
// host's automation goes on reaching the unit while it is open.

// GoogleTest comes before the X headers, whose macros (None, Bool) clash with its names. The
// X headers are there for reading back what the display shows in the host's window.
#include <gtest/gtest.h>

#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "HostedPlugins.h"
#include "HostedState.h"
#include "TestEnvironment.h"
#include "sim/SimulatedUnit.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <dlfcn.h>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

using Format = PluginHost::Format;

namespace
{
// The panel at the default GUI size of 0.1.
constexpr int panelWidth = 880, panelHeight = 240;
constexpr int inputAddress = 2;
constexpr int unitInput = 400;   // of 0..1023: no value the test automates
constexpr int meterFaceAddress = 6, meterFace = 5;
// The first window of a process decodes every picture: slow under the sanitizers and with
// many tests at once.
constexpr double picturesTimeoutMs = 90000.0;

// What the plug-in logs when its close gave up waiting for one of its worker threads.

// JUCE names the window manager's protocols on every window it creates by atoms that it only
// looks up, never makes: without a window manager they do not exist, and a property named by
// no atom is an X error. A desktop always has them; here they are made before JUCE opens the
// display, in the host and in the plug-in alike (JUCE reads its atoms once, as it opens the
// display). Atoms live as long as the display server, which the desktop settings manager
// keeps from resetting. libX11 stays loaded, so an error handler set later stays too.
[[maybe_unused]] const bool windowManagerAtomsMade = []
{
    auto* xlib = dlopen ("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    if (xlib == nullptr)
        return false;

    const auto openDisplay = reinterpret_cast<Display* (*) (const char*)> (dlsym (xlib, "XOpenDisplay"));
    const auto internAtom = reinterpret_cast<Atom (*) (Display*, const char*, Bool)> (dlsym (xlib, "XInternAtom"));
    const auto closeDisplay = reinterpret_cast<int (*) (Display*)> (dlsym (xlib, "XCloseDisplay"));
    auto* display = openDisplay != nullptr && internAtom != nullptr && closeDisplay != nullptr ? openDisplay (nullptr) : nullptr;
    if (display == nullptr)
        return false;

    for (const auto* name : { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "WM_CHANGE_STATE", "WM_STATE" })
        internAtom (display, name, False);
    closeDisplay (display);
    return true;
}();

// What the X server refused, on any connection in the process: the host's or the plug-in's.
struct XErrorSeen
{
    const Display* display;
    int request, code;
    unsigned long resource;
};

std::mutex xErrorLock;
std::vector<XErrorSeen> xErrorsSeen;

int recordXError (Display* display, XErrorEvent* event)
{
    const std::lock_guard<std::mutex> guard (xErrorLock);
    xErrorsSeen.push_back ({ display, event->request_code, event->error_code, event->resourceid });
    return 0;
}

// A JUCE application installs an X error handler that ignores every error; a console test
// host has none, and Xlib's default handler ends the process at the first one. While a test
// runs its errors are recorded instead, for the test to judge.
class XErrorRecorder
{
public:
    XErrorRecorder() : previous (x11().xSetErrorHandler (recordXError)) { take(); }
    ~XErrorRecorder() { x11().xSetErrorHandler (previous); }

    static std::vector<XErrorSeen> take()
    {
        const std::lock_guard<std::mutex> guard (xErrorLock);
        return std::exchange (xErrorsSeen, {});
    }

private:
    // JUCE's X functions are bound once it has opened the display.
    static juce::X11Symbols& x11()
    {
        juce::XWindowSystem::getInstance();
        return *juce::X11Symbols::getInstance();
    }

    const XErrorHandler previous;
};

// JUCE's VST2 host addresses the plug-in's own window directly: it clears its area as it
// paints, and moves, resizes and maps it as the host's window changes. When the window closes
// within moments of opening, the plug-in's connection may destroy that window before such a
// request reaches the server, which then answers BadWindow on the host's connection. JUCE's
// own hosts ignore it; every other error is the test's to report.
bool isTheVst2HostsLateRequest (const XErrorSeen& error)
{
    // X_ClearArea, X_ConfigureWindow and X_MapWindow: what JUCE's VST2 host sends to the
    // plug-in's window.
    constexpr std::array<int, 3> requestsToThePluginsWindow { 61, 12, 8 };
    return error.display == juce::XWindowSystem::getInstance()->getDisplay() && error.code == BadWindow
           && std::find (requestsToThePluginsWindow.begin(), requestsToThePluginsWindow.end(), error.request)
                  != requestsToThePluginsWindow.end();
}

// What a host puts the plug-in's editor in: a borderless top-level window (a title bar needs
// a window manager, and the virtual display has none) that follows the editor's size, as a
// host's window does when a plug-in resizes itself. The host owns the editor, not the window.
class HostWindow : public juce::Component
{
public:
    explicit HostWindow (juce::AudioProcessorEditor& editorToShow)
    {
        setOpaque (true);
        addAndMakeVisible (editorToShow);
        setSize (editorToShow.getWidth(), editorToShow.getHeight());
        setTopLeftPosition (40, 40);
        setVisible (true);
        addToDesktop (0);
    }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::black); }

    void childBoundsChanged (juce::Component* child) override
    {
        if (child != nullptr)
            setSize (child->getWidth(), child->getHeight());
    }
};

// What the display shows inside the host's window, the plug-in's embedded window included:
// JUCE's own snapshot of the window cannot see a foreign X window.
juce::Image shownOnTheDisplay (juce::Component& window)
{
    auto* peer = window.getPeer();
    auto* display = juce::XWindowSystem::getInstance()->getDisplay();
    if (peer == nullptr || display == nullptr)
        return {};

    // Tests in other processes may open windows on the same display: the host's window goes
    // on top, and a part that was covered shows once repainted, at a later reading.
    auto* x11 = juce::X11Symbols::getInstance();
    const auto handle = (::Window) peer->getNativeHandle();
    x11->xMapRaised (display, handle);
    x11->xSync (display, False);
    const auto width = window.getWidth(), height = window.getHeight();
    auto* shown = x11->xGetImage (display, handle, 0, 0, (unsigned int) width, (unsigned int) height, AllPlanes, ZPixmap);
    if (shown == nullptr)
        return {};

    juce::Image image (juce::Image::RGB, width, height, true);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            const auto pixel = XGetPixel (shown, x, y);
            image.setPixelAt (x, y, juce::Colour ((juce::uint8) ((pixel >> 16) & 0xff), (juce::uint8) ((pixel >> 8) & 0xff),
                                                  (juce::uint8) (pixel & 0xff)));
        }
    x11->xDestroyImage (shown);
    return image;
}

// How the window's pixels divide into light, dark and the pure black that the host paints
// under the plug-in's window.
struct Tones
{
    double light = 0.0, dark = 0.0, black = 0.0;
};

Tones tonesOf (const juce::Image& image)
{
    // Every other pixel each way is plenty for shares.
    Tones tones;
    const auto share = 4.0 / std::max (1, image.getWidth() * image.getHeight());
    for (int y = 0; y < image.getHeight(); y += 2)
        for (int x = 0; x < image.getWidth(); x += 2)
        {
            const auto colour = image.getPixelAt (x, y);
            const auto brightness = colour.getBrightness();
            tones.light += brightness > 0.9f ? share : 0.0;
            tones.dark += brightness < 0.35f ? share : 0.0;
            tones.black += (colour.getARGB() & 0xffffff) == 0 ? share : 0.0;
        }
    return tones;
}

// A light page with the dark face, text and fields; the loading view is a light page with a
// coloured ring only, and no dark at all.
bool showsTheAddressEntry (const Tones& tones)
{
    return tones.light > 0.8 && tones.dark > 0.005;
}

// Dark metal, which is not the host's black.
bool showsThePanel (const Tones& tones)
{
    return tones.light < 0.3 && tones.dark > 0.5 && tones.black < 0.2;
}

void saveSnapshot (const juce::Image& image, const juce::String& name)
{
    const auto named = juce::SystemStats::getEnvironmentVariable ("VELLMORIN_SNAPSHOTS", {});
    const auto folder = named.isNotEmpty() ? juce::File (named)
                                           : juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("vellmorin-snapshots");
    folder.createDirectory();
    juce::FileOutputStream out (folder.getChildFile (name + ".png"));
    if (out.openedOk() && image.isValid())
    {
        out.setPosition (0);
        out.truncate();
        juce::PNGImageFormat().writeImageToStream (image, out);
    }
}

double millisecondsSince (double start)
{
    return juce::Time::getMillisecondCounterHiRes() - start;
}

class HostedEditorTest : public testing::TestWithParam<Format>
{
protected:
    void SetUp() override
    {
        const auto failure = HostedPlugins::scanFailure (GetParam());
        ASSERT_TRUE (failure.isEmpty()) << failure;
        TestEnvironment::clearProductFolder();
        unit.setControl (inputAddress, { unitInput, 1023, 0, 0, 0 });
        unit.setControl (meterFaceAddress, { meterFace, 23, 0, 0, 0 });
        unit.setStatusInterval (30);
    }

    // The host closes the window before the instance, whatever the test did.
    void TearDown() override
    {
        closeEditor();
        instance.reset();
        PluginHost::pumpMessages (20);
        for (const auto& error : XErrorRecorder::take())
            if (! isTheVst2HostsLateRequest (error))
                ADD_FAILURE() << "X error " << error.code << " for request " << error.request << " on resource 0x" << std::hex
                              << error.resource << (error.display == juce::XWindowSystem::getInstance()->getDisplay() ? ", the host's" : ", the plug-in's");
    }

    void createInstance()
    {
        auto& host = HostedPlugins::get (GetParam());
        instance = host.createInstance();
        ASSERT_NE (instance, nullptr) << host.error();
    }

    // An instance that has linked the unit and taken its input position.
    void createLinked()
    {
        ASSERT_TRUE (unit.start()) << unit.lastError();
        createInstance();
        ASSERT_TRUE (PluginHost::pumpUntil ([&] { return std::abs (inputValue() - unitInput / 1023.0) < 0.006; }, 60000))
            << "no link: the input is at " << inputValue();
    }

    float inputValue() const { return instance->getParameters()[0]->getValue(); }

    void openEditor()
    {
        ASSERT_TRUE (instance->hasEditor());
        editor.reset (instance->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        window = std::make_unique<HostWindow> (*editor);
        ASSERT_NE (window->getPeer(), nullptr);
    }

    // Returns how long deleting the editor took; the window goes after it, as in a host.
    double closeEditor()
    {
        const auto start = juce::Time::getMillisecondCounterHiRes();
        editor.reset();
        const auto took = millisecondsSince (start);
        window.reset();
        return took;
    }

    bool showsThePanelSize() const
    {
        return editor->getWidth() == panelWidth && editor->getHeight() == panelHeight;
    }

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
    void expectThePicture (bool (*shows) (const Tones&), const juce::String& snapshotName)
    {
        juce::Image shown;
        bool reached = false;
        for (const auto deadline = juce::Time::getMillisecondCounterHiRes() + picturesTimeoutMs; ! reached && juce::Time::getMillisecondCounterHiRes() < deadline;)
        {
            PluginHost::pumpMessages (50);
            shown = shownOnTheDisplay (*window);
            reached = shows (tonesOf (shown));
        }
        const auto name = snapshotName + "-" + PluginHost::formatName (GetParam());
        saveSnapshot (shown, name);
        const auto tones = tonesOf (shown);
        EXPECT_TRUE (reached) << "light " << tones.light << ", dark " << tones.dark << ", black " << tones.black
                              << "; snapshot " << name;
    }

    std::vector<std::string> knobPaths() const
    {
        std::vector<std::string> paths;
        for (const auto& request : unit.receivedRequests())
            if (request.path.rfind ("/knob?", 0) == 0)
                paths.push_back (request.path);
        return paths;
    }

    SimulatedUnit unit { SimulatedUnit::Identity::at ("192.0.2.10") };
    XErrorRecorder xErrors;
    std::unique_ptr<juce::AudioPluginInstance> instance;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    std::unique_ptr<HostWindow> window;
};
} // namespace

// With no unit the window ends at the address entry once the search gives up, at the size
// of the panel.
TEST_P (HostedEditorTest, TheWindowOpensAtThePanelSizeWithoutAUnit)
{
    createInstance();
    openEditor();
    expectThePanelSize();
    expectThePicture (showsTheAddressEntry, "hosted-no-device");
    EXPECT_TRUE (showsThePanelSize()) << editorSize();
}

TEST_P (HostedEditorTest, TheWindowOpensAtThePanelSizeWithALinkedUnit)
{
    createLinked();
    openEditor();
    expectThePanelSize();
    expectThePicture (showsThePanel, "hosted-stereo");
    EXPECT_TRUE (showsThePanelSize()) << editorSize();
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
            openEditor();
            PluginHost::pumpMessages (openForMs);
            EXPECT_LT (closeEditor(), 1000.0);
            EXPECT_EQ (instance->getActiveEditor(), nullptr);
        }

        // Still a working window after all that.
        openEditor();
        expectThePanelSize();
        expectThePicture (linked ? showsThePanel : showsTheAddressEntry, linked ? "hosted-reopened-stereo" : "hosted-reopened-no-device");
        EXPECT_LT (closeEditor(), 1000.0);

        // The window's picture loader starts again and is cut short: a host unloads the
        // module once its last instance is gone (JUCE's VST2 hosting does), so nothing of
        // the plug-in may still run when the instance has closed (a crash here otherwise).
        openEditor();
        EXPECT_LT (closeEditor(), 1000.0);
        const auto start = juce::Time::getMillisecondCounterHiRes();
        instance.reset();
        EXPECT_LT (millisecondsSince (start), 5000.0) << "only a hang would come near this";
    }
}

// The window mirrors the unit live while open; the host's automation must still reach the
// unit in its scale, and the window must not put the unit's older value back.
TEST_P (HostedEditorTest, AutomationReachesTheUnitWhileTheWindowIsOpen)
{
    createLinked();
    openEditor();
    // The window's first run, once its pictures are in, sends the unit its own meter face.
    const auto meterFaceRequest = "/knob?" + std::to_string (meterFaceAddress) + "/" + std::to_string (meterFace);
    ASSERT_TRUE (PluginHost::pumpUntil ([&] { const auto paths = knobPaths(); return std::find (paths.begin(), paths.end(), meterFaceRequest) != paths.end(); }, (int) picturesTimeoutMs))
        << testing::PrintToString (knobPaths());
    unit.clearReceived();

    instance->getParameters()[0]->setValue (0.25f);
    ASSERT_TRUE (PluginHost::pumpUntil ([&] { return ! knobPaths().empty(); }, 5000));
    PluginHost::pumpMessages (1000);

    EXPECT_EQ (knobPaths(), std::vector<std::string> { "/knob?2/255.75" });
    EXPECT_EQ (unit.control (inputAddress).value, 255);
    EXPECT_FLOAT_EQ (inputValue(), 0.25f);
    EXPECT_EQ (HostedState::knobText (HostedState::current (*instance, GetParam()), 0), "0.25");
}

INSTANTIATE_TEST_SUITE_P (Formats, HostedEditorTest, testing::Values (Format::vst3, Format::vst2), HostedPlugins::testName);
