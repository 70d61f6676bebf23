#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <string>
#include <vector>

// The plug-in's window as a host shows it on the virtual display, and what scenarios do with
// it there: read back what the display shows, compare places of two pictures, and work the
// mouse on it. Message thread. No window manager runs on the virtual display.
namespace HostedDisplay
{
// The first window of a test process decodes every picture: slow under the sanitizers and
// with many tests at once.
constexpr int picturesTimeoutMs = 90000;

// Positions the scenarios' units start from: none that a scenario automates.
constexpr int unitInput = 400;   // of 0..1023
constexpr int meterFace = 5, unitProgram = 3;

// A host's borderless top-level window (a title bar needs a window manager) that follows
// the editor's size, as a host's window does when a plug-in resizes itself. The host owns
// the editor, not the window. The server keeps its contents while other windows cover it.
class HostWindow : public juce::Component
{
public:
    HostWindow (juce::AudioProcessorEditor& editorToShow, juce::Point<int> position);
    void paint (juce::Graphics& g) override;
    void childBoundsChanged (juce::Component* child) override;
};

// A console test host has no X error handler, and Xlib's default one ends the process at
// the first error: while a recorder exists, errors on any connection of the process (the
// host's or the plug-in's) are recorded for the test to judge.
struct XErrorSeen
{
    bool onTheHostsConnection;
    int request, code;
    unsigned long resource = 0;
    bool resourceOfTheErringConnection = false;
};

class XErrorRecorder
{
public:
    XErrorRecorder();
    ~XErrorRecorder();
    static std::vector<XErrorSeen> take();
    // What the test has to judge: all but the errors below that are no fault of the test.
    static std::vector<XErrorSeen> takeTheTestsOwn();
    JUCE_DECLARE_NON_COPYABLE (XErrorRecorder)
};

std::string describe (const XErrorSeen& error);

// Other test processes open and close windows on the same display. JUCE walks the
// display's window tree (to find the window under the mouse, to place a window), and a
// window that the connection did not make may be gone before the server reads the query.
bool isAQueryOfAnotherConnectionsGoneWindow (const XErrorSeen& error);

// JUCE's VST2 host addresses the plug-in's own window directly; a window closed within
// moments of opening may be gone before such a request reaches the server. JUCE's own
// hosts ignore that error.
bool isTheVst2HostsLateRequest (const XErrorSeen& error);

// JUCE's VST2 wrapper deletes an editor closed under a modal window of its own a timer
// tick late, when the host has destroyed the window it lived in.
bool isTheVst2WrappersLateEditor (const XErrorSeen& error);

// The plug-in's own windows, which its copy of JUCE keeps out of the host's reach: found by
// their titles among the display's top-level windows and worked with X events sent to
// them. An X window's id, named without X's headers, whose macros (None, Bool) clash with
// the names of other files.
using XWindowId = unsigned long;

bool atomExists (const char* name);
// This process's shown top-level windows with the title.
std::vector<XWindowId> windowsTitled (const juce::String& title);
juce::Rectangle<int> boundsOf (XWindowId window);
// No test moves the display's pointer; events are sent to windows instead.
juce::Point<int> pointerPosition();
// A left click at a point of the window, as the pointer would make it: moved there,
// pressed and released.
void clickAt (XWindowId window, int x, int y);
void pressReturn (XWindowId window);
// What a window manager sends when the title bar's close button is pressed.
void askToClose (XWindowId window);

// What the display shows inside the host's window, the plug-in's embedded window
// included, with the window raised above other tests' windows first.
juce::Image shownOnTheDisplay (juce::Component& window);

// Dark metal, neither the light views before it nor the host's black.
bool showsThePanel (const juce::Image& image);

// How a picture's pixels divide into light, dark and the pure black that the host paints
// under the plug-in's window, as shares of the whole.
struct Tones
{
    double light = 0.0, dark = 0.0, black = 0.0;
};

Tones tonesOf (const juce::Image& image);
bool showsThePanel (const Tones& tones);

// The share of a place's pixels that two pictures show differently.
double changedShare (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> place);
std::string changeAt (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> place);
// The same drawing gives the same pixels, so "the same" allows next to nothing; a knob
// turned by a quarter of its range changes about one per cent of its square.
bool looksTheSame (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> place);
bool looksDifferent (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> place);

// A mouse on the plug-in's window. The plug-in has a JUCE of its own inside its module,
// with its own connection to the display, so the host cannot reach its components: the
// events go to the plug-in's X window, as the server delivers a real pointer's, and to
// that window alone, whatever other tests' windows lie on the display. Each event is
// followed by a short run of the message loop. Points are in the host window's pixels.
class Mouse
{
public:
    explicit Mouse (juce::Component& hostWindow) : host (hostWindow) {}

    void press (juce::Point<int> at);
    // In small steps with the button held, as a hand drags.
    void dragTo (juce::Point<int> to);
    void release();
    // A hand on the mouse is never perfectly still, and JUCE 7.0.5 on X11 relies on that: it
    // reads a window's events when new data reaches its connection, so an event that Xlib
    // took in during another call (a paint waiting for the server) waits in Xlib's queue
    // until the next one arrives. A motion without a button where the pointer is brings it.
    void tremble();

private:
    void send (int type, unsigned int state);

    juce::Component& host;
    juce::Point<int> position;
};
}   // namespace HostedDisplay
