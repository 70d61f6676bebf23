#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "HostedDisplay.h"

#include "PluginHost.h"

#include <X11/keysym.h>

#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <mutex>
#include <sstream>
#include <utility>

namespace
{
// JUCE names the window manager's protocols on every window it creates by atoms that it only
// looks up, never makes: without a window manager they do not exist, and a property named by
// no atom is an X error. They are made before JUCE opens the display, in the host and in the
// plug-in alike (JUCE reads its atoms once, as it opens the display). Atoms live as long as
// the display server, which the desktop settings manager keeps from resetting.
[[maybe_unused]] const bool windowManagerAtomsMade = []
{
    auto* xlib = dlopen ("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    if (xlib == nullptr)
        return false;

    const auto openDisplay = reinterpret_cast<Display* (*) (const char*)> (dlsym (xlib, "XOpenDisplay"));
    const auto internAtom = reinterpret_cast<Atom (*) (Display*, const char*, Bool)> (dlsym (xlib, "XInternAtom"));
    const auto closeDisplay = reinterpret_cast<int (*) (Display*)> (dlsym (xlib, "XCloseDisplay"));
    auto* display =
        openDisplay != nullptr && internAtom != nullptr && closeDisplay != nullptr ? openDisplay (nullptr) : nullptr;
    if (display == nullptr)
        return false;

    for (const auto* name : { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "WM_CHANGE_STATE", "WM_STATE" })
        internAtom (display, name, False);
    closeDisplay (display);
    return true;
}();

// JUCE binds its X functions as it opens the display.
juce::X11Symbols& x11()
{
    juce::XWindowSystem::getInstance();
    return *juce::X11Symbols::getInstance();
}

Display* hostDisplay()
{
    return juce::XWindowSystem::getInstance()->getDisplay();
}

std::mutex xErrorLock;
std::vector<HostedDisplay::XErrorSeen> xErrorsSeen;
XErrorHandler handlerBeforeTheRecorder = nullptr;

// A client names what it makes with ids from its own range, which the server hands it as it
// connects. Xlib keeps that range in fields it declares private (resource_base and
// resource_mask in Xlib's own internal header).
bool madeBy (Display* connection, XID resource)
{
    if (connection == nullptr)
        return false;

    const auto* fields = reinterpret_cast<_XPrivDisplay> (connection);
    const XID base = fields->private3, mask = fields->private4;
    return (resource & ~mask) == base;
}

int recordXError (Display* display, XErrorEvent* event)
{
    const std::lock_guard<std::mutex> guard (xErrorLock);
    xErrorsSeen.push_back ({ display == hostDisplay(), event->request_code, event->error_code, event->resourceid,
                             madeBy (display, event->resourceid) });
    return 0;
}

// Other tests' windows may lie over the host's window at any moment. With backing store the
// server keeps the window's contents, the plug-in's embedded window included, whatever
// covers it, and reading the window returns them. JUCE binds no such function, but its
// libX11 is loaded.
void keepContentsWhenCovered (::Window window)
{
    using ChangeAttributes = int (*) (Display*, ::Window, unsigned long, XSetWindowAttributes*);
    auto* xlib = dlopen ("libX11.so.6", RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
    const auto changeAttributes =
        xlib != nullptr ? reinterpret_cast<ChangeAttributes> (dlsym (xlib, "XChangeWindowAttributes")) : nullptr;
    if (changeAttributes == nullptr)
        return;

    XSetWindowAttributes attributes {};
    attributes.backing_store = WhenMapped;
    changeAttributes (hostDisplay(), window, CWBackingStore, &attributes);
    x11().xSync (hostDisplay(), False);
    dlclose (xlib);
}

// The innermost shown window under the point, and the point in that window's coordinates.
::Window innermostWindowAt (::Window window, juce::Point<int>& point)
{
    for (;;)
    {
        ::Window root = 0, parent = 0, *children = nullptr, found = 0;
        unsigned int count = 0;
        if (x11().xQueryTree (hostDisplay(), window, &root, &parent, &children, &count) == 0)
            return window;

        for (unsigned int i = count; i-- > 0 && found == 0;)   // the topmost first
        {
            XWindowAttributes attributes {};
            if (x11().xGetWindowAttributes (hostDisplay(), children[i], &attributes) != 0
                && attributes.map_state == IsViewable
                && juce::Rectangle<int> (attributes.x, attributes.y, attributes.width, attributes.height)
                       .contains (point))
            {
                found = children[i];
                point -= juce::Point<int> (attributes.x, attributes.y);
            }
        }
        if (children != nullptr)
            x11().xFree (children);
        if (found == 0)
            return window;
        window = found;
    }
}

::Window rootWindow()
{
    return x11().xDefaultRootWindow (hostDisplay());
}

juce::String propertyText (::Window window, const char* name)
{
    const auto atom = x11().xInternAtom (hostDisplay(), name, True);
    if (atom == 0)
        return {};
    ::Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (x11().xGetWindowProperty (hostDisplay(), window, atom, 0, 256, False, AnyPropertyType, &type, &format, &count,
                                  &after, &data)
            != Success
        || data == nullptr)
        return {};
    const auto text =
        format == 8 ? juce::String::fromUTF8 (reinterpret_cast<const char*> (data), (int) count) : juce::String();
    x11().xFree (data);
    return text;
}

unsigned long processOf (::Window window)
{
    const auto atom = x11().xInternAtom (hostDisplay(), "_NET_WM_PID", True);
    ::Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0, pid = 0;
    unsigned char* data = nullptr;
    if (atom != 0
        && x11().xGetWindowProperty (hostDisplay(), window, atom, 0, 1, False, XA_CARDINAL, &type, &format, &count,
                                     &after, &data)
               == Success
        && data != nullptr)
    {
        if (format == 32 && count == 1)
            pid = *reinterpret_cast<unsigned long*> (data);
        x11().xFree (data);
    }
    return pid;
}

// Events sent to a window go to the client that made it: the plug-in's connection.
void sendTo (::Window window, XEvent& event)
{
    x11().xSendEvent (hostDisplay(), window, False, 0, &event);
    x11().xFlush (hostDisplay());
}

// A pointer or key event for a window, as the server makes it, at a point of the window and
// of the screen; the caller adds the state and the button or key. Key, button and motion
// events share their layout up to those last fields.
XEvent inputEvent (int type, ::Window window, ::Time time, juce::Point<int> inWindow, juce::Point<int> onScreen)
{
    XEvent event {};
    auto& input = event.xbutton;
    input.type = type;
    input.display = hostDisplay();
    input.window = window;
    input.root = rootWindow();
    input.time = time;
    input.x = inWindow.x;
    input.y = inWindow.y;
    input.x_root = onScreen.x;
    input.y_root = onScreen.y;
    input.same_screen = True;
    return event;
}
}   // namespace

namespace HostedDisplay
{
HostWindow::HostWindow (juce::AudioProcessorEditor& editorToShow, juce::Point<int> position)
{
    setOpaque (true);
    addAndMakeVisible (editorToShow);
    setSize (editorToShow.getWidth(), editorToShow.getHeight());
    setTopLeftPosition (position);
    setVisible (true);
    addToDesktop (0);
    if (auto* peer = getPeer())
        keepContentsWhenCovered ((::Window) peer->getNativeHandle());
}

void HostWindow::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black);
}

void HostWindow::childBoundsChanged (juce::Component* child)
{
    if (child != nullptr)
        setSize (child->getWidth(), child->getHeight());
}

// libX11 stays loaded, so a handler set here stays set for every connection.
XErrorRecorder::XErrorRecorder()
{
    handlerBeforeTheRecorder = x11().xSetErrorHandler (recordXError);
    take();
}

XErrorRecorder::~XErrorRecorder()
{
    x11().xSetErrorHandler (handlerBeforeTheRecorder);
}

std::vector<XErrorSeen> XErrorRecorder::take()
{
    const std::lock_guard<std::mutex> guard (xErrorLock);
    return std::exchange (xErrorsSeen, {});
}

std::vector<XErrorSeen> XErrorRecorder::takeTheTestsOwn()
{
    auto errors = take();
    errors.erase (std::remove_if (errors.begin(), errors.end(),
                                  [] (const XErrorSeen& error) {
                                      return isTheVst2HostsLateRequest (error)
                                             || isAQueryOfAnotherConnectionsGoneWindow (error);
                                  }),
                  errors.end());
    return errors;
}

std::string describe (const XErrorSeen& error)
{
    std::ostringstream text;
    text << "X error " << error.code << " for request " << error.request << " on resource 0x" << std::hex
         << error.resource << (error.onTheHostsConnection ? ", the host's" : ", the plug-in's") << " connection";
    return text.str();
}

bool isAQueryOfAnotherConnectionsGoneWindow (const XErrorSeen& error)
{
    // X_GetWindowAttributes, X_GetGeometry, X_QueryTree, X_GetProperty, X_TranslateCoords.
    constexpr std::array<int, 5> queries { 3, 14, 15, 20, 40 };
    return ! error.resourceOfTheErringConnection && (error.code == BadWindow || error.code == BadDrawable)
           && std::find (queries.begin(), queries.end(), error.request) != queries.end();
}

bool isTheVst2HostsLateRequest (const XErrorSeen& error)
{
    // X_ClearArea, X_ConfigureWindow and X_MapWindow: what JUCE's VST2 host sends there.
    return error.onTheHostsConnection && error.code == BadWindow
           && (error.request == 61 || error.request == 12 || error.request == 8);
}

// JUCE's VST2 wrapper does not delete its editor while a modal window is open: it ends the
// modal state and deletes the editor at its next timer tick, when the host has already
// destroyed the window the editor's window lived in. Its last requests then name windows the
// server no longer has. JUCE's, not the plug-in's.
bool isTheVst2WrappersLateEditor (const XErrorSeen& error)
{
    int sharedMemory = 0, firstEvent = 0, firstError = 0;
    x11().xQueryExtension (hostDisplay(), "MIT-SHM", &sharedMemory, &firstEvent, &firstError);
    // X_DestroyWindow, X_GetProperty; a picture put into a window that is gone.
    return ! error.onTheHostsConnection
           && ((error.code == BadWindow && (error.request == 4 || error.request == 20))
               || (error.code == BadDrawable && error.request == sharedMemory));
}

// The server's picture into the image, row by row: the test reads thousands of pictures, and
// a call per pixel (XGetPixel, Image::setPixelAt) costs most of a window test's time, many
// times over under the sanitizers. The usual 24-bit layout is read directly.
static void copyServerPixels (XImage& shown, juce::Image& image)
{
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);
    const bool usualLayout = shown.bits_per_pixel == 32 && shown.byte_order == LSBFirst && shown.red_mask == 0xff0000
                             && shown.green_mask == 0xff00 && shown.blue_mask == 0xff;
    for (int y = 0; y < pixels.height; ++y)
    {
        const auto* row =
            reinterpret_cast<const juce::uint8*> (shown.data) + (size_t) y * (size_t) shown.bytes_per_line;
        for (int x = 0; x < pixels.width; ++x)
        {
            juce::uint32 pixel = 0;
            if (usualLayout)
                pixel = (juce::uint32) row[x * 4] | ((juce::uint32) row[x * 4 + 1] << 8)
                        | ((juce::uint32) row[x * 4 + 2] << 16);
            else
                pixel = (juce::uint32) XGetPixel (&shown, x, y);
            pixels.setPixelColour (x, y,
                                   juce::Colour ((juce::uint8) ((pixel >> 16) & 0xff),
                                                 (juce::uint8) ((pixel >> 8) & 0xff), (juce::uint8) (pixel & 0xff)));
        }
    }
}

juce::Image shownOnTheDisplay (juce::Component& window)
{
    auto* peer = window.getPeer();
    if (peer == nullptr || hostDisplay() == nullptr)
        return {};

    // A part that another test's window covered shows once repainted, at a later reading.
    const auto handle = (::Window) peer->getNativeHandle();
    x11().xMapRaised (hostDisplay(), handle);
    x11().xSync (hostDisplay(), False);
    const auto width = window.getWidth(), height = window.getHeight();
    auto* shown =
        x11().xGetImage (hostDisplay(), handle, 0, 0, (unsigned int) width, (unsigned int) height, AllPlanes, ZPixmap);
    if (shown == nullptr)
        return {};

    juce::Image image (juce::Image::RGB, width, height, true);
    copyServerPixels (*shown, image);
    x11().xDestroyImage (shown);
    return image;
}

Tones tonesOf (const juce::Image& image)
{
    // Every other pixel each way is plenty for shares.
    Tones tones;
    if (! image.isValid())
        return tones;
    const auto share = 4.0 / std::max (1, image.getWidth() * image.getHeight());
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < image.getHeight(); y += 2)
        for (int x = 0; x < image.getWidth(); x += 2)
        {
            const auto colour = pixels.getPixelColour (x, y);
            tones.light += colour.getBrightness() > 0.9f ? share : 0.0;
            tones.dark += colour.getBrightness() < 0.35f ? share : 0.0;
            tones.black += (colour.getARGB() & 0xffffff) == 0 ? share : 0.0;
        }
    return tones;
}

bool showsThePanel (const Tones& tones)
{
    return tones.light < 0.3 && tones.dark > 0.5 && tones.black < 0.2;
}

bool showsThePanel (const juce::Image& image)
{
    return showsThePanel (tonesOf (image));
}

double changedShare (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> place)
{
    if (! a.isValid() || ! b.isValid())
        return 1.0;

    // Pixels outside an image read as black, as Image::getPixelAt gives them.
    const juce::Image::BitmapData first (a, juce::Image::BitmapData::readOnly),
        second (b, juce::Image::BitmapData::readOnly);
    const auto at = [] (const juce::Image::BitmapData& pixels, int x, int y)
    {
        return juce::isPositiveAndBelow (x, pixels.width) && juce::isPositiveAndBelow (y, pixels.height)
                   ? pixels.getPixelColour (x, y)
                   : juce::Colour();
    };
    int changed = 0;
    for (int y = place.getY(); y < place.getBottom(); ++y)
        for (int x = place.getX(); x < place.getRight(); ++x)
        {
            const auto p = at (first, x, y), q = at (second, x, y);
            const auto distance = std::abs (p.getRed() - q.getRed()) + std::abs (p.getGreen() - q.getGreen())
                                  + std::abs (p.getBlue() - q.getBlue());
            changed += distance > 48 ? 1 : 0;
        }
    return (double) changed / (double) std::max (1, place.getWidth() * place.getHeight());
}

std::string changeAt (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> place)
{
    return std::to_string (changedShare (a, b, place) * 100.0) + " % changed at " + place.toString().toStdString();
}

bool looksTheSame (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> place)
{
    return changedShare (a, b, place) < 0.001;
}

bool looksDifferent (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> place)
{
    return changedShare (a, b, place) > 0.005;
}

void Mouse::press (juce::Point<int> at)
{
    position = at;
    send (ButtonPress, 0);
}

void Mouse::dragTo (juce::Point<int> to)
{
    const auto from = position;
    for (int step = 1; step <= 5; ++step)
    {
        position = from + (to - from) * step / 5;
        send (MotionNotify, Button1Mask);
    }
}

void Mouse::release()
{
    send (ButtonRelease, Button1Mask);
}

void Mouse::tremble()
{
    send (MotionNotify, 0);
}

void Mouse::send (int type, unsigned int state)
{
    auto* peer = host.getPeer();
    if (peer == nullptr)
        return;

    auto local = position;
    const auto target = innermostWindowAt ((::Window) peer->getNativeHandle(), local);
    const auto onScreen = host.getScreenPosition() + position;

    auto event = inputEvent (type, target, (::Time) juce::Time::getMillisecondCounter(), local, onScreen);
    event.xbutton.state = state;

    long mask = 0;
    if (type == MotionNotify)
    {
        event.xmotion.is_hint = NotifyNormal;
        event.xmotion.same_screen = True;
        mask = PointerMotionMask | ButtonMotionMask | Button1MotionMask;
    }
    else
    {
        event.xbutton.button = Button1;
        mask = type == ButtonPress ? ButtonPressMask : ButtonReleaseMask;
    }

    x11().xSendEvent (hostDisplay(), target, False, mask, &event);
    x11().xFlush (hostDisplay());
    PluginHost::pumpMessages (30);
}

//==============================================================================
bool atomExists (const char* name)
{
    return x11().xInternAtom (hostDisplay(), name, True) != 0;
}

// JUCE names a window by WM_NAME.
std::vector<XWindowId> windowsTitled (const juce::String& title)
{
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    std::vector<XWindowId> found;
    if (x11().xQueryTree (hostDisplay(), rootWindow(), &root, &parent, &children, &count) == 0)
        return found;
    for (unsigned int i = 0; i < count; ++i)
    {
        XWindowAttributes attributes {};
        if (x11().xGetWindowAttributes (hostDisplay(), children[i], &attributes) != 0
            && attributes.map_state == IsViewable && processOf (children[i]) == (unsigned long) getpid()
            && propertyText (children[i], "WM_NAME") == title)
            found.push_back (children[i]);
    }
    if (children != nullptr)
        x11().xFree (children);
    return found;
}

juce::Rectangle<int> boundsOf (XWindowId window)
{
    XWindowAttributes attributes {};
    ::Window child = 0;
    int x = 0, y = 0;
    if (x11().xGetWindowAttributes (hostDisplay(), window, &attributes) == 0
        || ! x11().xTranslateCoordinates (hostDisplay(), window, rootWindow(), 0, 0, &x, &y, &child))
        return {};
    return { x, y, attributes.width, attributes.height };
}

juce::Point<int> pointerPosition()
{
    ::Window root = 0, child = 0;
    int x = 0, y = 0, inX = 0, inY = 0;
    unsigned int state = 0;
    x11().xQueryPointer (hostDisplay(), rootWindow(), &root, &child, &x, &y, &inX, &inY, &state);
    return { x, y };
}

void clickAt (XWindowId window, int x, int y)
{
    const juce::Point<int> inWindow (x, y);
    const auto onScreen = boundsOf (window).getPosition() + inWindow;
    ::Time time = 1;
    for (const int type : { MotionNotify, ButtonPress, ButtonRelease })
    {
        auto event = inputEvent (type, window, time++, inWindow, onScreen);
        event.xbutton.state = type == ButtonRelease ? Button1Mask : 0;
        event.xbutton.button = type == MotionNotify ? 0 : Button1;
        sendTo (window, event);
    }
}

void pressReturn (XWindowId window)
{
    constexpr int keyPressType = 2;   // X's KeyPress, a name JUCE's headers take for a class

    x11().xSetInputFocus (hostDisplay(), window, RevertToParent, CurrentTime);
    for (const int type : { keyPressType, KeyRelease })
    {
        auto event = inputEvent (type, window, CurrentTime, { 1, 1 }, {});
        event.xkey.keycode = x11().xKeysymToKeycode (hostDisplay(), XK_Return);
        sendTo (window, event);
    }
}

void askToClose (XWindowId window)
{
    XEvent event {};
    auto& message = event.xclient;
    message.type = ClientMessage;
    message.display = hostDisplay();
    message.window = window;
    message.message_type = x11().xInternAtom (hostDisplay(), "WM_PROTOCOLS", True);
    message.format = 32;
    message.data.l[0] = (long) x11().xInternAtom (hostDisplay(), "WM_DELETE_WINDOW", True);
    message.data.l[1] = CurrentTime;
    sendTo (window, event);
}
}   // namespace HostedDisplay
