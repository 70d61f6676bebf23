#pragma once

#include "DeviceDialogs.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CallHome;

// The plug-in window's context menu: a right press anywhere in the window (except on the
// preset page) offers the linked unit's address, its web page, the other units found, the
// update check, the preferences and the about window.
//
// The menu only records its result; the 20 ms timer carries it out a moment later on the
// message thread, so no action runs inside the menu's own event handling. The unit is
// changed only through the instance's shared data: the processor's timer does the switch.
// The update check's request runs on one of the instance's workers: the menu returns at once
// and the outcome shows when the server answers, unless the window has closed by then.
// Message thread only.
class MousePopUpMenue : public juce::MouseListener, private juce::Timer
{
public:
    enum ItemId
    {
        showIpAddressId = 8,
        openInBrowserId = 9,
        searchForUpdateId = 12,
        preferencesId = 13,
        aboutId = 20,
        firstUnitId = 31,   // 31 to 40: unitList entries 1 to 10
        lastUnitId = 40
    };

    static constexpr int unitsOffered = 10;

    // Starts a worker of the instance; false when none could start (the instance is closing).
    using StartWorker = std::function<bool (std::function<void()>)>;

    MousePopUpMenue (DeviceDialogs::Instance instance, StartWorker startWorker);
    ~MousePopUpMenue() override;

    // The pointer's real button state decides, not the event's: some hosts hand over events
    // whose modifiers are stale.
    void mouseDown (const juce::MouseEvent& event) override;

    // Copies the device list as it is now and builds the menu from it; mouseDown shows what
    // this returns.
    juce::PopupMenu BuildMenu();

    // Carries out a menu result at once, as the timer does.
    void HandleChoice (int id);

    // The address of the unit's web page: four decimal octets 0 to 255, nothing else, so that
    // no stored or typed text can make the browser open anything but the unit.
    static bool IsDottedIPv4 (const std::string& text);

    // The preferences windows opened from this menu that are still open.
    int OpenPreferencesCount() const;

    // Where the update check asks, scheme and host ("https://" and the product's server when
    // never set); tests point it at the server's stand-in.
    void SetUpdateServer (std::string schemeAndHost) { updateServer = std::move (schemeAndHost); }

    // An update check started from this menu has not ended yet.
    bool IsUpdateCheckRunning() const { return updateCheckRunning->load(); }

private:
    // The menu's callback: reaches the menu only while it exists (the window, and with it the
    // menu, may have closed while the menu was still showing).
    struct PopupMenuResult
    {
        juce::WeakReference<MousePopUpMenue> menu;
        void operator() (int result) const;
    };

    void timerCallback() override;
    void ShowIpAddress();
    void OpenInBrowser();
    void ChangeDevice (int n);
    void StartManualUpdateCheck();
    void OpenPreferences();
    void OpenAboutUs();
    static juce::Point<int> MousePosition();
    static bool RightButtonDown (const juce::ModifierKeys& reported);

    bool menuResultReady = false;
    int chosenId = 0;
    const DeviceDialogs::Instance instance;
    const StartWorker startWorker;
    std::string updateServer;
    std::shared_ptr<CallHome> updateCheck;   // the last check started here, ended when the window closes
    const std::shared_ptr<std::atomic<bool>> updateCheckRunning = std::make_shared<std::atomic<bool>> (false);
    std::array<std::string, unitsOffered + 1> unitList;   // entry 0 unused
    std::vector<juce::Component::SafePointer<juce::Component>> windows;

    JUCE_DECLARE_WEAK_REFERENCEABLE (MousePopUpMenue)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MousePopUpMenue)
};
