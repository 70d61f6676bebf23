#pragma once

#include <string>

// Read-only description of the product: names, version text, knob count and the base
// rectangles of the editor (an 800 by 219 window; the editor scales them by 1 + GUI size).
// Immutable after construction, so any thread may read it without a lock.
// Accessors outside their arrays return zero or an empty text.
class ProductConstants
{
public:
    static constexpr int controlSlots = 40;
    static constexpr int smallSlots = 20;

    ProductConstants();

    std::string GetProductName() const { return productName; }
    std::string GetShortName() const { return shortName; }
    std::string GetMakerName() const { return makerName; }
    std::string GetVersion() const { return version; }
    // The maker's web server (update check and download pages); no other code names it.
    std::string GetUpdateServerHost() const { return updateServerHost; }
    // The update check's own folder under the maker's folder, beside the products' folders.
    std::string GetUpdateFolderName() const { return updateFolderName; }

    std::string GetControlName (int i) const;
    std::string GetMessageText (int i) const;
    std::string GetButtonName (int i) const;

    int GetControlX (int i) const;
    int GetControlY (int i) const;
    int GetControlW (int i) const;
    int GetControlH (int i) const;
    int GetOverwriteX (int i) const;
    int GetOverwriteY (int i) const;
    int GetOverwriteW (int i) const;
    int GetOverwriteH (int i) const;
    int GetMessageX (int i) const;
    int GetMessageY (int i) const;
    int GetMessageW (int i) const;
    int GetMessageH (int i) const;
    int GetOkButtonX (int i) const;
    int GetOkButtonY (int i) const;
    int GetOkButtonW (int i) const;
    int GetOkButtonH (int i) const;
    int GetIpEditorX (int i) const;
    int GetIpEditorY (int i) const;
    int GetIpEditorW (int i) const;
    int GetIpEditorH (int i) const;

    int GetDBackIdCount() const { return dBackIdCount; }
    int GetKnobCount() const { return knobCount; }
    int GetEditorHeight() const { return editorHeight; }

    struct Rects
    {
        int x[controlSlots] {}, y[controlSlots] {}, w[controlSlots] {}, h[controlSlots] {};
    };

    struct SmallRects
    {
        int x[smallSlots] {}, y[smallSlots] {}, w[smallSlots] {}, h[smallSlots] {};
    };

    int dBackIdCount = 0;
    int knobCount = 0;
    int editorHeight = 0;
    Rects controlRect;
    std::string controlName[controlSlots];
    SmallRects overwriteRect;
    SmallRects messageRect;
    std::string messageText[smallSlots];
    std::string buttonName[smallSlots];
    SmallRects okButtonRect;
    SmallRects ipEditorRect;
    std::string productName;
    std::string shortName;
    std::string makerName;
    std::string version;
    std::string updateServerHost;
    std::string updateFolderName;
};
