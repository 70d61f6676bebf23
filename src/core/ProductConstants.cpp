/*
 * Fills the product's read-only description once, in the constructor: names, version text,
 * host-parameter names and the base rectangles of the editor's parts. The knob and lamp rectangles
 * come from PanelGeometry, so the window's widgets sit where the artwork draws them. The dual-mono
 * view's lower row reuses the upper row's places moved down one row height, through the lowerRow
 * pairing. Every getter goes through entryOrEmpty, so an index outside its array gives zero or an
 * empty text.
 */
#include "ProductConstants.h"

#include "KnobIndex.h"
#include "PanelGeometry.h"
#include "ProductVersion.h"

#include <algorithm>

namespace
{
// The project's version, "2.2.16", as the maker's server and the About box write it: "2_2_16".
std::string underscored (std::string version)
{
    std::replace (version.begin(), version.end(), '.', '_');
    return version;
}

template <typename Value, int size>
Value entryOrEmpty (const Value (&values)[size], int i)
{
    // The size is deduced from the array's type. For example, controlRect.x has 40 entries, so i =
    // 40 or i = -1 gives 0, and a string array gives "".
    return i >= 0 && i < size ? values[i] : Value {};
}

template <typename RectArrays>
void setRect (RectArrays& rects, int i, int x, int y, int w, int h)
{
    // Writes one index into four parallel arrays with no bounds check, so callers must keep i
    // below the array's size. The IP editor loop uses 0 to 3 of 20.
    rects.x[i] = x;
    rects.y[i] = y;
    rects.w[i] = w;
    rects.h[i] = h;
}

// The lower row's knobs, by the upper row's knob each repeats.
struct LowerKnob
{
    // lower is the slot written; upper indexes knobs and handLamps, which hold only 8 entries, so
    // upper must stay at or below KnobMixL.
    int lower, upper;
};
// clang-format off
constexpr LowerKnob lowerRow[] = {
    { KnobInputR, KnobInputL },         { KnobAttackR, KnobAttackL },   { KnobOutputR, KnobOutputL },
    { KnobThresholdR, KnobThresholdL }, { KnobReleaseR, KnobReleaseL }, { KnobSidechainR, KnobSidechainL },
    { KnobMixR, KnobMixL },
};
// clang-format on

template <typename RectArrays>
void setPlace (RectArrays& rects, int i, PanelGeometry::Place place)
{
    setRect (rects, i, place.x, place.y, place.w, place.h);
}

// The knobs of the lower row (9 to 15, 19) lie below the base height: only the two-row
// dual-mono view shows them. 8 and 16 are the two VU meter faces.
void setControlRects (ProductConstants::Rects& rects)
{
    using namespace PanelGeometry;
    // 16 is also KnobAutoGain's number in KnobIndex; in this table the slot carries only the lower
    // meter's rectangle.
    constexpr int lowerMeterSlot = 16;
    for (int i = KnobInputL; i <= KnobMixL; ++i)
        setPlace (rects, i, knobs[i]);
    // For example, KnobInputR (9) takes knobs[0] = {97, 40, 60, 60} moved down by 219, giving {97,
    // 259, 60, 60}.
    for (const auto& knob : lowerRow)
        setPlace (rects, knob.lower, knobs[knob.upper].movedDown (rowHeight));
    // The lower Mode switch mirrors the upper one: {526, 23} becomes {526, 242}.
    setPlace (rects, KnobModeR, knobs[KnobMode].movedDown (rowHeight));
    setPlace (rects, KnobMeterL, meterKnob);
    setPlace (rects, lowerMeterSlot, meterKnob.movedDown (rowHeight));
}

// The lower row has no lamp for its Mode switch.
void setOverwriteRects (ProductConstants::SmallRects& rects)
{
    using namespace PanelGeometry;
    for (int i = KnobInputL; i <= KnobMixL; ++i)
        setPlace (rects, i, handLamps[i]);
    // Fills slots 9 to 15; slot 19 keeps its zero-initialised rectangle, so its overwrite getters
    // return 0.
    for (const auto& knob : lowerRow)
        setPlace (rects, knob.lower, handLamps[knob.upper].movedDown (rowHeight));
}

void setControlNames (std::string (&names)[ProductConstants::controlSlots])
{
    // Listed in KnobIndex order for slots 0 to 15. Slot 8 is the meter/bypass slot, hence the
    // dashes.
    static const char* const hostParameterNames[] = {
        "Input L",  "Attack L", "Mode L",   "Output L", "Threshold",   "Release L", "Sidechain L", "Mix L",
        "--------", "Input R",  "Attack R", "Output R", "Threshold R", "Release R", "Sidechain R", "Mix R",
    };

    // Slots 16 to 39 stay empty, so GetControlName returns "" for them.
    int i = 0;
    for (const auto* name : hostParameterNames)
        names[i++] = name;
}
}   // namespace

ProductConstants::ProductConstants()
{
    dBackIdCount = 23;
    knobCount = 20;
    // The base height is one row; the dual-mono view's lower row lies below it.
    editorHeight = PanelGeometry::rowHeight;

    productName = "Vellmorin";
    shortName = "VELMOR";
    makerName = "Kandrossa";
    version = underscored (VELLMORIN_PROJECT_VERSION);
    // A reserved name that resolves nowhere until the maker's real server is settled.
    updateServerHost = "update.kandrossa.example";
    updateFolderName = "Fernwalde";

    setControlNames (controlName);
    setControlRects (controlRect);
    setOverwriteRects (overwriteRect);

    // Indexes here match messageRect's indexes below. Entry 3 and entries 5 to 19 stay empty.
    messageText[0] = "Connecting...";
    messageText[1] = "I found more then one Vellmorin";
    messageText[2] = "I couldn't find my best friend. Do you have the IP address?";
    messageText[3] = "";
    messageText[4] = "Connection lost, please turn on your device and press ok";
    setRect (messageRect, 0, 250, 0, 350, 80);
    setRect (messageRect, 1, 250, 0, 350, 80);
    setRect (messageRect, 2, 240, 140, 350, 50);
    setRect (messageRect, 3, 350, 140, 350, 50);
    setRect (messageRect, 4, 300, 0, 350, 80);

    // Only two OK buttons are placed; indexes 2 to 19 read as zero-sized.
    setRect (okButtonRect, 0, 525, 190, 50, 20);
    setRect (okButtonRect, 1, 550, 100, 50, 20);

    // Four octet boxes, 50 wide with 10 between them, at x = 280, 340, 400 and 460, all on y =
    // 190.
    for (int i = 0; i < 4; ++i)
        setRect (ipEditorRect, i, 280 + 60 * i, 190, 50, 20);
}

std::string ProductConstants::GetControlName (int i) const
{
    return entryOrEmpty (controlName, i);
}
std::string ProductConstants::GetMessageText (int i) const
{
    return entryOrEmpty (messageText, i);
}
std::string ProductConstants::GetButtonName (int i) const
{
    return entryOrEmpty (buttonName, i);
}

// These are unscaled base units; the editor multiplies them by 1 + GUI size.
int ProductConstants::GetControlX (int i) const
{
    return entryOrEmpty (controlRect.x, i);
}
int ProductConstants::GetControlY (int i) const
{
    return entryOrEmpty (controlRect.y, i);
}
int ProductConstants::GetControlW (int i) const
{
    return entryOrEmpty (controlRect.w, i);
}
int ProductConstants::GetControlH (int i) const
{
    return entryOrEmpty (controlRect.h, i);
}
int ProductConstants::GetOverwriteX (int i) const
{
    return entryOrEmpty (overwriteRect.x, i);
}
int ProductConstants::GetOverwriteY (int i) const
{
    return entryOrEmpty (overwriteRect.y, i);
}
int ProductConstants::GetOverwriteW (int i) const
{
    return entryOrEmpty (overwriteRect.w, i);
}
int ProductConstants::GetOverwriteH (int i) const
{
    return entryOrEmpty (overwriteRect.h, i);
}
int ProductConstants::GetMessageX (int i) const
{
    return entryOrEmpty (messageRect.x, i);
}
int ProductConstants::GetMessageY (int i) const
{
    return entryOrEmpty (messageRect.y, i);
}
int ProductConstants::GetMessageW (int i) const
{
    return entryOrEmpty (messageRect.w, i);
}
int ProductConstants::GetMessageH (int i) const
{
    return entryOrEmpty (messageRect.h, i);
}
int ProductConstants::GetOkButtonX (int i) const
{
    return entryOrEmpty (okButtonRect.x, i);
}
int ProductConstants::GetOkButtonY (int i) const
{
    return entryOrEmpty (okButtonRect.y, i);
}
int ProductConstants::GetOkButtonW (int i) const
{
    return entryOrEmpty (okButtonRect.w, i);
}
int ProductConstants::GetOkButtonH (int i) const
{
    return entryOrEmpty (okButtonRect.h, i);
}
int ProductConstants::GetIpEditorX (int i) const
{
    return entryOrEmpty (ipEditorRect.x, i);
}
int ProductConstants::GetIpEditorY (int i) const
{
    return entryOrEmpty (ipEditorRect.y, i);
}
int ProductConstants::GetIpEditorW (int i) const
{
    return entryOrEmpty (ipEditorRect.w, i);
}
int ProductConstants::GetIpEditorH (int i) const
{
    return entryOrEmpty (ipEditorRect.h, i);
}
