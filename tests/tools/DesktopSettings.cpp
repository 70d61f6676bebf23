// A minimal XSETTINGS manager for the virtual display of the test runs. It publishes a theme
// name, and so spares every test process JUCE's fallback of asking gsettings in a child
// process: under AddressSanitizer such a child can hang for ever in the allocator's lock it
// inherited from another thread, left behind at full CPU.
//
// Prints "ready" once it owns the settings selection, then serves until it is killed.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace
{
void append32 (std::vector<unsigned char>& bytes, std::uint32_t value)
{
    const auto* raw = reinterpret_cast<const unsigned char*> (&value);   // the settings carry our byte order
    bytes.insert (bytes.end(), raw, raw + 4);
}

void appendPadded (std::vector<unsigned char>& bytes, const std::string& text)
{
    bytes.insert (bytes.end(), text.begin(), text.end());
    while (bytes.size() % 4 != 0)
        bytes.push_back (0);
}

// The XSETTINGS wire format with one string setting.
std::vector<unsigned char> settingsWithString (const std::string& name, const std::string& value)
{
    const std::uint16_t probe = 1;
    const bool littleEndian = *reinterpret_cast<const unsigned char*> (&probe) == 1;

    std::vector<unsigned char> bytes;
    bytes.push_back (littleEndian ? LSBFirst : MSBFirst);
    bytes.insert (bytes.end(), 3, 0);
    append32 (bytes, 0);   // serial
    append32 (bytes, 1);   // number of settings

    constexpr unsigned char stringType = 1;
    bytes.push_back (stringType);
    bytes.push_back (0);
    const auto nameLength = static_cast<std::uint16_t> (name.size());
    const auto* rawLength = reinterpret_cast<const unsigned char*> (&nameLength);
    bytes.insert (bytes.end(), rawLength, rawLength + 2);
    appendPadded (bytes, name);
    append32 (bytes, 0);   // last-change serial
    append32 (bytes, static_cast<std::uint32_t> (value.size()));
    appendPadded (bytes, value);
    return bytes;
}
}   // namespace

int main()
{
    Display* display = XOpenDisplay (nullptr);
    if (display == nullptr)
    {
        std::fprintf (stderr, "no X display\n");
        return 1;
    }

    const auto screen = DefaultScreen (display);
    const auto window = XCreateSimpleWindow (display, RootWindow (display, screen), 0, 0, 1, 1, 0, 0, 0);
    const auto settingsAtom = XInternAtom (display, "_XSETTINGS_SETTINGS", False);
    const auto selection = XInternAtom (display, ("_XSETTINGS_S" + std::to_string (screen)).c_str(), False);

    const auto settings = settingsWithString ("Net/ThemeName", "Adwaita");
    XChangeProperty (display, window, settingsAtom, settingsAtom, 8, PropModeReplace, settings.data(),
                     static_cast<int> (settings.size()));
    XSetSelectionOwner (display, selection, window, CurrentTime);
    XSync (display, False);

    if (XGetSelectionOwner (display, selection) != window)
    {
        std::fprintf (stderr, "another settings manager owns the display\n");
        return 1;
    }

    std::printf ("ready\n");
    std::fflush (stdout);

    for (;;)
    {
        XEvent event;
        XNextEvent (display, &event);
        if (event.type == SelectionClear)
            return 0;
    }
}
