/*
 * Pins down the fixed values a default-constructed ProductConstants reports: names and counts, the
 * version text, the host parameter names, the message texts and the layout rectangles of five
 * element families. Each getter result is compared with a literal. Indexes outside the filled
 * range are probed to confirm they give an empty string or an all-zero rectangle. The rectangle
 * getters come as separate X, Y, W and H calls, so a local helper gathers each quadruple into one
 * array and a single table drives every rectangle check.
 */
#include "ProductVersion.h"
#include "core/ProductConstants.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <regex>
#include <string>

namespace
{
using Rect = std::array<int, 4>;

// Selects which family of four getters rectOf calls; a failing rectangle case prints it as a plain
// number, so control shows as 0 and ipEditor as 4.
enum class RectKind
{
    control,
    overwrite,
    message,
    okButton,
    ipEditor
};

// Calls the X, Y, W and H getters of the chosen family in that order, so a whole rectangle
// compares with one EXPECT_EQ; the index is passed on unchecked, which lets the table probe
// negative and past-the-end indexes.
Rect rectOf (const ProductConstants& c, RectKind kind, int i)
{
    switch (kind)
    {
        case RectKind::control: return { c.GetControlX (i), c.GetControlY (i), c.GetControlW (i), c.GetControlH (i) };
        case RectKind::overwrite:
            return { c.GetOverwriteX (i), c.GetOverwriteY (i), c.GetOverwriteW (i), c.GetOverwriteH (i) };
        case RectKind::message: return { c.GetMessageX (i), c.GetMessageY (i), c.GetMessageW (i), c.GetMessageH (i) };
        case RectKind::okButton:
            return { c.GetOkButtonX (i), c.GetOkButtonY (i), c.GetOkButtonW (i), c.GetOkButtonH (i) };
        case RectKind::ipEditor:
            return { c.GetIpEditorX (i), c.GetIpEditorY (i), c.GetIpEditorW (i), c.GetIpEditorH (i) };
    }
    // Reached only if kind holds a value outside the enum; returns an all-zero rectangle so that
    // path still has a defined result.
    return {};
}

// One row of the rectangle table: the getter family, the element index and the four expected
// values, where {} means all zeros.
struct RectCase
{
    RectKind kind;
    int index;
    Rect expected;
};
}   // namespace

// Every value comes from a fresh object, so the constructor alone must supply it.
TEST (ProductConstants, NamesAndCounts)
{
    const ProductConstants c;
    EXPECT_EQ (c.GetProductName(), "Vellmorin");
    EXPECT_EQ (c.GetShortName(), "VELMOR");
    EXPECT_EQ (c.GetMakerName(), "Kandrossa");
    EXPECT_EQ (c.GetDBackIdCount(), 23);
    EXPECT_EQ (c.GetKnobCount(), 20);
    EXPECT_EQ (c.GetEditorHeight(), 219);
}

// The About box and the update request show the version the plug-ins publish, the project's
// (CMakeLists.txt), in the maker's way of writing it: "2.2.16" is "2_2_16".
TEST (ProductConstants, TheVersionTextIsTheProjectsVersionWithUnderscores)
{
    // The version macro must be three dot-separated numbers before conversion; ASSERT stops the
    // test on a malformed value rather than comparing a misleading result.
    std::string projectVersion = VELLMORIN_PROJECT_VERSION;
    ASSERT_TRUE (std::regex_match (projectVersion, std::regex ("[0-9]+\\.[0-9]+\\.[0-9]+"))) << projectVersion;
    std::replace (projectVersion.begin(), projectVersion.end(), '.', '_');
    EXPECT_EQ (ProductConstants().GetVersion(), projectVersion);
}

TEST (ProductConstants, ControlNamesAreTheHostParameterNamesThenEmpty)
{
    const ProductConstants c;
    const char* const expected[] = { "Input L",     "Attack L",  "Mode L",      "Output L", "Threshold", "Release L",
                                     "Sidechain L", "Mix L",     "--------",    "Input R",  "Attack R",  "Output R",
                                     "Threshold R", "Release R", "Sidechain R", "Mix R" };
    // Indexes 0 to 15 are the named parameters; index 8 holds a name of dashes, not an empty
    // string.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ (c.GetControlName (i), expected[i]) << i;
    // Beyond 15 and below 0 the name is empty; 19 is included because it has a control rectangle
    // (see Rectangles) yet still no name, and -1 and 40 probe both ends.
    for (int i : { 16, 17, 19, 20, 39, -1, 40 })
        EXPECT_EQ (c.GetControlName (i), "") << i;
}

TEST (ProductConstants, MessageTextsAndButtonNames)
{
    const ProductConstants c;
    EXPECT_EQ (c.GetMessageText (0), "Connecting...");
    EXPECT_EQ (c.GetMessageText (1), "I found more then one Vellmorin");
    EXPECT_EQ (c.GetMessageText (2), "I couldn't find my best friend. Do you have the IP address?");
    // Index 3 is empty although index 4 has text again, so the filled texts are not one contiguous
    // run.
    EXPECT_EQ (c.GetMessageText (3), "");
    EXPECT_EQ (c.GetMessageText (4), "Connection lost, please turn on your device and press ok");
    for (int i : { 5, 19, 20, -1 })
        EXPECT_EQ (c.GetMessageText (i), "") << i;
    // Every button index tried, including 0 and 1 which have ok-button rectangles, yields an empty
    // name.
    for (int i : { 0, 1, 20 })
        EXPECT_EQ (c.GetButtonName (i), "") << i;
}

TEST (ProductConstants, Rectangles)
{
    const ProductConstants c;
    // Controls have rectangles for 0 to 16 and for 19 only; overwrite markers are missing for 8
    // and 16, the two 154 by 89 controls, and for 19. Each {} row checks that such an index gives
    // all zeros.
    const RectCase cases[] = {
        { RectKind::control, 0, { 97, 40, 60, 60 } },
        { RectKind::control, 1, { 214, 23, 60, 60 } },
        { RectKind::control, 2, { 526, 23, 60, 60 } },
        { RectKind::control, 3, { 643, 40, 60, 60 } },
        { RectKind::control, 4, { 97, 123, 60, 60 } },
        { RectKind::control, 5, { 214, 140, 60, 60 } },
        { RectKind::control, 6, { 528, 140, 60, 60 } },
        { RectKind::control, 7, { 642, 124, 60, 60 } },
        { RectKind::control, 8, { 323, 26, 154, 89 } },
        { RectKind::control, 9, { 97, 259, 60, 60 } },
        { RectKind::control, 10, { 214, 242, 60, 60 } },
        { RectKind::control, 11, { 643, 259, 60, 60 } },
        { RectKind::control, 12, { 97, 342, 60, 60 } },
        { RectKind::control, 13, { 214, 359, 60, 60 } },
        { RectKind::control, 14, { 528, 359, 60, 60 } },
        { RectKind::control, 15, { 642, 343, 60, 60 } },
        { RectKind::control, 16, { 323, 245, 154, 89 } },
        { RectKind::control, 19, { 526, 242, 60, 60 } },
        // No area: a component laid out from these stays invisible.
        { RectKind::control, 17, {} },
        { RectKind::control, 18, {} },
        { RectKind::control, 20, {} },
        { RectKind::control, 39, {} },
        { RectKind::control, 40, {} },
        { RectKind::control, -1, {} },

        { RectKind::overwrite, 0, { 140, 100, 8, 8 } },
        { RectKind::overwrite, 1, { 257, 83, 8, 8 } },
        { RectKind::overwrite, 2, { 569, 83, 8, 8 } },
        { RectKind::overwrite, 3, { 686, 99, 8, 8 } },
        { RectKind::overwrite, 4, { 142, 183, 8, 8 } },
        { RectKind::overwrite, 5, { 258, 199, 8, 8 } },
        { RectKind::overwrite, 6, { 575, 199, 8, 8 } },
        { RectKind::overwrite, 7, { 686, 182, 8, 8 } },
        { RectKind::overwrite, 9, { 140, 319, 8, 8 } },
        { RectKind::overwrite, 10, { 257, 302, 8, 8 } },
        { RectKind::overwrite, 11, { 686, 318, 8, 8 } },
        { RectKind::overwrite, 12, { 142, 402, 8, 8 } },
        { RectKind::overwrite, 13, { 258, 418, 8, 8 } },
        { RectKind::overwrite, 14, { 575, 418, 8, 8 } },
        { RectKind::overwrite, 15, { 686, 401, 8, 8 } },
        { RectKind::overwrite, 8, {} },
        { RectKind::overwrite, 16, {} },
        { RectKind::overwrite, 19, {} },
        { RectKind::overwrite, 20, {} },

        { RectKind::message, 0, { 250, 0, 350, 80 } },
        { RectKind::message, 1, { 250, 0, 350, 80 } },
        { RectKind::message, 2, { 240, 140, 350, 50 } },
        { RectKind::message, 3, { 350, 140, 350, 50 } },
        { RectKind::message, 4, { 300, 0, 350, 80 } },
        { RectKind::message, 5, {} },

        { RectKind::okButton, 0, { 525, 190, 50, 20 } },
        { RectKind::okButton, 1, { 550, 100, 50, 20 } },
        { RectKind::okButton, 2, {} },

        { RectKind::ipEditor, 0, { 280, 190, 50, 20 } },
        { RectKind::ipEditor, 1, { 340, 190, 50, 20 } },
        { RectKind::ipEditor, 2, { 400, 190, 50, 20 } },
        { RectKind::ipEditor, 3, { 460, 190, 50, 20 } },
        { RectKind::ipEditor, 4, {} },
        { RectKind::ipEditor, -1, {} },
    };

    // Each row is labelled with its kind as a number and its index, since the array comparison
    // alone would not say which row failed.
    for (const auto& rectCase : cases)
        EXPECT_EQ (rectOf (c, rectCase.kind, rectCase.index), rectCase.expected)
            << "kind " << static_cast<int> (rectCase.kind) << ", index " << rectCase.index;
}
