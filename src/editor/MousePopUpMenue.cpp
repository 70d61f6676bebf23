#include "MousePopUpMenue.h"

#include "AboutUs.h"
#include "Settings_Document.h"

#include "UpdateBoxes.h"
#include "core/GlobalData.h"
#include "core/Log.h"
#include "core/ProductConstants.h"
#include "core/ViewMode.h"
#include "link/CallHome.h"
#include "platform/ProgramLauncher.h"
#include "ui/WindowKeeper.h"

namespace
{
constexpr int menuTimerMs = 20;
constexpr juce::uint32 windowBackground = 0xffffffff;
constexpr int preferencesWidth = 420, preferencesHeight = 240;
}   // namespace

MousePopUpMenue::MousePopUpMenue (DeviceDialogs::Instance instanceToServe, StartWorker startWorkerToUse)
    : instance (std::move (instanceToServe)),
      startWorker (std::move (startWorkerToUse))
{
    startTimer (menuTimerMs);
}

// An answer still on its way would find nobody to show it to: its request ends now.
MousePopUpMenue::~MousePopUpMenue()
{
    stopTimer();
    masterReference.clear();
    if (updateCheck != nullptr)
        updateCheck->Cancel();
}

//==============================================================================
void MousePopUpMenue::mouseDown (const juce::MouseEvent& event)
{
    if (! RightButtonDown (event.mods))
        return;
    if (instance.data->GetViewMode() == ViewPresets)
        return;

    BuildMenu().showMenuAsync (juce::PopupMenu::Options(), PopupMenuResult { this });
}

// Asking the system for the pointer's state also rewrites JUCE's own record of the buttons, and
// marks it to be asked again at the next event. A press that the event itself reports as a
// left press alone is not asked about: a drag that follows it must keep its button even where
// the events reach the window without the system's pointer (an embedding host, a remote
// display), and a right press is never reported that way.
bool MousePopUpMenue::RightButtonDown (const juce::ModifierKeys& reported)
{
    if (reported.isLeftButtonDown() && ! reported.isRightButtonDown())
        return false;
    return juce::ModifierKeys::getCurrentModifiersRealtime().isRightButtonDown();
}

juce::PopupMenu MousePopUpMenue::BuildMenu()
{
    const auto& data = *instance.data;
    const int listed = data.GetDeviceListCount();
    for (int i = 1; i <= unitsOffered; ++i)
        unitList[(size_t) i] = i <= listed ? data.GetDeviceListIp (i) : std::string();

    // The linked unit is not offered: choosing it would only relink it.
    const auto linked = data.GetDeviceIp();
    juce::PopupMenu units;
    for (int j = 1; j <= listed && j <= unitsOffered; ++j)
        if (unitList[(size_t) j] != linked)
            units.addItem (firstUnitId - 1 + j, juce::String (unitList[(size_t) j]));

    const juce::String product (instance.constants->GetProductName());
    juce::PopupMenu menu;
    menu.addItem (showIpAddressId, "Show IP Adress");
    menu.addItem (openInBrowserId, "Open " + product + " in browser");
    // Offered also while empty (JUCE's addSubMenu would grey it out).
    juce::PopupMenu::Item change ("Change " + product);
    change.subMenu = std::make_unique<juce::PopupMenu> (std::move (units));
    change.itemID = 0;
    change.isEnabled = true;
    menu.addItem (std::move (change));
    menu.addSeparator();
    menu.addItem (searchForUpdateId, "Search for update");
    menu.addSeparator();
    menu.addItem (preferencesId, "Preferences");
    menu.addSeparator();
    menu.addItem (aboutId, "About");
    return menu;
}

void MousePopUpMenue::PopupMenuResult::operator() (int result) const
{
    if (auto* target = menu.get())
    {
        target->chosenId = result;
        target->menuResultReady = true;
    }
}

void MousePopUpMenue::timerCallback()
{
    if (! menuResultReady)
        return;
    menuResultReady = false;
    HandleChoice (chosenId);
}

void MousePopUpMenue::HandleChoice (int id)
{
    if (id >= firstUnitId && id <= lastUnitId)
        ChangeDevice (id - firstUnitId + 1);
    else if (id == showIpAddressId)
        ShowIpAddress();
    else if (id == openInBrowserId)
        OpenInBrowser();
    else if (id == searchForUpdateId)
        StartManualUpdateCheck();
    else if (id == preferencesId)
        OpenPreferences();
    else if (id == aboutId)
        OpenAboutUs();
}

//==============================================================================
void MousePopUpMenue::ShowIpAddress()
{
    juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::NoIcon, "IP address",
                                            juce::String (instance.data->GetDeviceIp()));
}

void MousePopUpMenue::OpenInBrowser()
{
    const auto address = instance.data->GetDeviceIp();
    if (IsDottedIPv4 (address))
        ProgramLauncher::Open ("http://" + address);
}

bool MousePopUpMenue::IsDottedIPv4 (const std::string& text)
{
    int octets = 0;
    size_t at = 0;
    while (true)
    {
        size_t digits = 0;
        int value = 0;
        while (at + digits < text.size() && text[at + digits] >= '0' && text[at + digits] <= '9' && digits < 4)
        {
            value = value * 10 + (text[at + digits] - '0');
            ++digits;
        }
        // A leading zero would read as octal to some resolvers: another unit than shown.
        if (digits == 0 || digits > 3 || value > 255 || (digits > 1 && text[at] == '0'))
            return false;
        at += digits;
        if (++octets == 4)
            return at == text.size();
        if (at >= text.size() || text[at] != '.')
            return false;
        ++at;
    }
}

// The address is taken from the copy made when the menu opened: the device list may have
// changed while the menu was showing.
void MousePopUpMenue::ChangeDevice (int n)
{
    auto& data = *instance.data;
    if (n < 1 || n > unitsOffered || data.GetPleaseExit())
        return;

    const auto address = unitList[(size_t) n];
    if (address.empty())
        return;
    data.SetDeviceIp (address);
    writeLog (20 + n, juce::String (address), "MousePopUpMenue", __LINE__, instance.constants->GetProductName());
    if (data.GetIsMaster())
        data.SetInstanceDeviceIp (1, address);
    data.SetDeviceSelected (true);
}

// The server may take up to the request's time-out to answer, or never be reached: the check
// runs on a worker of the instance, whose close ends the request and waits for it, and which
// keeps the instance's objects the check reads. Its box goes up on the message thread while
// this menu, and with it the window, still exists. A choice while a check runs starts none.
void MousePopUpMenue::StartManualUpdateCheck()
{
    if (updateCheckRunning->exchange (true))
        return;

    auto check = std::make_shared<CallHome> (instance.data.get(), instance.constants.get(), UpdateBoxes::Create(),
                                             CallHome::Options { updateServer, {} });
    const bool started = startWorker (
        [check, running = updateCheckRunning, data = instance.data, constants = instance.constants,
         menu = juce::WeakReference<MousePopUpMenue> (this)]
        {
            check->ManuelUpdate ([menu] { return menu.get() != nullptr; });
            running->store (false);
        });

    if (started)
        updateCheck = std::move (check);
    else
        updateCheckRunning->store (false);
}

juce::Point<int> MousePopUpMenue::MousePosition()
{
    auto& desktop = juce::Desktop::getInstance();
    auto mouse = desktop.getMainMouseSource().getScreenPosition();
    if (desktop.getGlobalScaleFactor() != 1.0f)
        mouse /= desktop.getGlobalScaleFactor();
    return mouse.toInt();
}

// Each choice opens another window; it lives on its own until closed, or until its instance
// or JUCE closes.
void MousePopUpMenue::OpenPreferences()
{
    const juce::String product (instance.constants->GetProductName());
    auto* window = new Settings_Document (product + " Preferences", juce::Colour (windowBackground), instance);
    WindowKeeper::Keep (window, instance.data.get());
    windows.emplace_back (window);

    const auto mouse = MousePosition();
    window->setBounds (mouse.x, mouse.y, preferencesWidth, preferencesHeight);
    window->setResizable (false, false);
    window->setUsingNativeTitleBar (true);
    window->setVisible (true);
    window->setAlwaysOnTop (true);
}

void MousePopUpMenue::OpenAboutUs()
{
    auto* window = new AboutUs ("About", juce::Colour (windowBackground), juce::String (instance.data->GetSerial()),
                                juce::String (instance.constants->GetVersion()), instance);
    WindowKeeper::Keep (window, instance.data.get());

    const auto mouse = MousePosition();
    window->setBounds (mouse.x, mouse.y, AboutUs::width, AboutUs::height);
    window->setResizable (false, false);
    window->setUsingNativeTitleBar (true);
    window->setVisible (true);
    window->toFront (true);
    window->setAlwaysOnTop (true);
}

int MousePopUpMenue::OpenPreferencesCount() const
{
    int open = 0;
    for (const auto& window : windows)
        if (window != nullptr)
            ++open;
    return open;
}
