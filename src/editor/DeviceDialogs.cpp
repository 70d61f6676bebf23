/*
 * Turns the unit search's requests in GlobalData into dialogs and routes their answers back to the
 * instance that asked. The multi-unit choosers are AlertWindows with a combo box "device", parked
 * in a WindowKeeper slot and run modally with a ChooserAnswer. That answer maps the chosen entry
 * to the address list captured at opening and hands it to UnitChosen. StopWaiting then clears the
 * waiting flag that opening set.
 */
#include "DeviceDialogs.h"

#include "MyAlertWindow.h"

#include "core/GlobalData.h"
#include "core/ProductConstants.h"
#include "core/SafeAndLoad.h"
#include "link/Broadcast.h"
#include "link/TCPIP.h"
#include "link/UnitLink.h"
#include "ui/WindowKeeper.h"

namespace
{
constexpr juce::uint32 oneUnitQuestionBackground = 0xffffffff;
}   // namespace

JUCE_IMPLEMENT_SINGLETON (DeviceDialogs)

DeviceDialogs::~DeviceDialogs()
{
    // No chooser outlives its look.
    WindowKeeper::EmptySlots();
    clearSingletonInstance();
}

//==============================================================================
void DeviceDialogs::OpenRequested (const Instance& instance, const Broadcast* broadcaster)
{
    // Each flag is checked on its own, so one call can open several dialogs, in this order.
    auto& data = *instance.data;
    if (data.CheckShowChooseDeviceAlert())
        AlertMoreThenOneDevice (instance);
    if (data.CheckShowOtherDevicesAlert())
        AlertWrongSerialMoreDevices (instance);
    if (data.CheckShowOtherDeviceAlert())
        AlertWrongSerialOneDevice (instance, broadcaster);
    if (data.CheckShowDevicesOccupiedAlert())
        AlertAllDevicesOccupied (instance);
}

void DeviceDialogs::AlertMoreThenOneDevice (const Instance& instance)
{
    // Only this chooser takes the shared look, and it offers OK alone.
    OpenUnitChooser (instance, Holder::deviceChoice, "More then one device found",
                     "More then one device was found, please choose one", AddressItems (*instance.data), false,
                     &ChooserLookAndFeel());
}

void DeviceDialogs::AlertAllDevicesOccupied (const Instance& instance)
{
    const juce::String product (instance.constants->GetProductName());
    // Uses the unit choice's slot, so it replaces a unit choice still shown, and the reverse.
    OpenUnitChooser (instance, Holder::deviceChoice, "More then one device found",
                     "All " + product + " are occupied, but if u want u can connect again on one of these :",
                     AddressItems (*instance.data), false, nullptr);
}

// The master names each unit by its name, serial number and address; a slave has the serial
// numbers the master sent.
void DeviceDialogs::AlertWrongSerialMoreDevices (const Instance& instance)
{
    const auto& data = *instance.data;
    const int count = data.GetBroadcastCount();
    const bool master = data.GetIsMaster();
    juce::StringArray items;
    // Counts from 1: on the master, item 1 takes name 0 but serial and address 1, the address the
    // chooser maps to entry 0.
    for (int i = 1; i <= count; ++i)
    {
        if (master)
            items.add ("Device Name : " + juce::String (data.GetWrongSerialName (i - 1)) + " Serial : "
                       + juce::String (data.GetDeviceListName (i)) + " Ip : " + juce::String (data.GetBroadcastIp (i)));
        else
            items.add (juce::String (data.GetChoiceSerial (i)));
    }

    const juce::String product (instance.constants->GetProductName());
    OpenUnitChooser (instance, Holder::otherDevices, "Where is my " + product,
                     "The " + product
                         + " which you normally take couldn't be found, but there are were more than those found. "
                           "Do you want to connect with one of them? ",
                     items, true, nullptr);
}

void DeviceDialogs::OpenUnitChooser (const Instance& instance, Holder holder, const juce::String& title,
                                     const juce::String& message, const juce::StringArray& items, bool withCancel,
                                     juce::LookAndFeel* look)
{
    // Set before the window shows; ChooserAnswer clears it however the chooser ends.
    instance.data->SetWaitingForDeviceChoice (true);

    auto window = std::make_unique<juce::AlertWindow> (title, message, juce::MessageBoxIconType::NoIcon, nullptr);
    if (look != nullptr)
        window->setLookAndFeel (look);
    // ChooserAnswer finds the combo by this name.
    window->addComboBox ("device", items, {});
    window->addButton ("OK", 1, juce::KeyPress (juce::KeyPress::returnKey));
    if (withCancel)
        window->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));

    // The addresses are copied now, so a later change in the broadcast list cannot shift which
    // address an entry picks.
    OpenChooser (holder, std::move (window), instance, OfferedAddresses (*instance.data));
}

// The one unit that answered, offered as it answered when the question opened.
void DeviceDialogs::AlertWrongSerialOneDevice (const Instance& instance, const Broadcast* broadcaster)
{
    const juce::String product (instance.constants->GetProductName());
    const auto message = "The " + product + " which you normally use couldn't be found, but another " + product
                         + " was found. Do you want to connect to this one?";

    MyAlertWindow::OfferedUnit offered;
    if (broadcaster != nullptr)
        offered = { broadcaster->GetAnswerIp (1), broadcaster->GetAnswerName (1) };

    auto* window =
        new MyAlertWindow ("Where is my Friend?", juce::Colour (oneUnitQuestionBackground), instance, offered, message);
    // Tied to the instance's data, so it closes with that instance.
    WindowKeeper::Keep (window, instance.data.get(), WindowKeeper::Kind::unitQuestion);
    window->setAlwaysOnTop (true);

    auto& desktop = juce::Desktop::getInstance();
    auto mouse = desktop.getMainMouseSource().getScreenPosition();
    // The pointer's screen position is divided by the global scale: at scale 2, a pointer at
    // 800,600 places the window at 400,300.
    if (desktop.getGlobalScaleFactor() != 1.0f)
        mouse /= desktop.getGlobalScaleFactor();
    window->setBounds (mouse.roundToInt().x, mouse.roundToInt().y, MyAlertWindow::width, MyAlertWindow::height);

    window->setResizable (false, false);
    window->setUsingNativeTitleBar (true);
    window->setVisible (true);
    window->toFront (true);
    window->setAlwaysOnTop (true);

    instance.data->SetWaitingForDeviceChoice (true);
}

std::vector<std::string> DeviceDialogs::OfferedAddresses (const GlobalData& data)
{
    std::vector<std::string> addresses;
    // A count of 0 gives an empty list, so any chooser answer fails the range check and links
    // nothing.
    for (int i = 1; i <= data.GetBroadcastCount(); ++i)
        addresses.push_back (data.GetBroadcastIp (i));
    return addresses;
}

juce::StringArray DeviceDialogs::AddressItems (const GlobalData& data)
{
    juce::StringArray items;
    for (const auto& address : OfferedAddresses (data))
        items.add (address);
    return items;
}

//==============================================================================
void DeviceDialogs::OpenChooser (Holder holder, std::unique_ptr<juce::AlertWindow> window, Instance instance,
                                 std::vector<std::string> addresses)
{
    // Taken before the move, since the slot takes ownership and deletes the window it held before.
    auto* shown = window.get();
    WindowKeeper::KeepInSlot (holder, std::move (window), instance.data.get());

    // The SafePointer turns null if the window is deleted first, so the answer then reads no
    // entry.
    ChooserAnswer answer { std::move (instance), std::move (addresses), shown };
    // Not deleted on dismissal: the slot owns the window.
    shown->enterModalState (true, juce::ModalCallbackFunction::create (std::move (answer)), false);
}

void DeviceDialogs::ChooserAnswer::operator() (int result) const
{
    auto* combo = window != nullptr ? window->getComboBoxComponent ("device") : nullptr;
    // Without a window or combo, entry -1 fails the check below and only StopWaiting runs.
    const int entry = combo != nullptr ? combo->getSelectedItemIndex() : -1;

    // Leaving the modal state does not hide a window; the holder keeps it until the next one.
    if (window != nullptr)
        window->setVisible (false);

    // Only OK returns 1. With three addresses and entry 2 selected, OK links addresses[2]; an
    // entry of 3 or above links nothing.
    if (result == 1 && entry >= 0 && entry < (int) addresses.size())
        UnitChosen (instance, addresses[(size_t) entry]);
    // Runs after UnitChosen, so a waiting registration thread resumes with the choice already
    // stored.
    StopWaiting (instance);
}

juce::LookAndFeel& DeviceDialogs::ChooserLookAndFeel()
{
    return getInstance()->chooserLookAndFeel;
}

juce::AlertWindow* DeviceDialogs::GetHeld (Holder holder)
{
    // Null when the slot is empty or holds a window that is not an AlertWindow.
    return dynamic_cast<juce::AlertWindow*> (WindowKeeper::GetInSlot (holder));
}

//==============================================================================
void DeviceDialogs::UnitChosen (const Instance& instance, const std::string& address)
{
    auto& data = *instance.data;
    // Returns before any write when the instance is exiting or no address was given.
    if (data.GetPleaseExit() || address.empty())
        return;

    if (data.GetChoiceAwaited())
    {
        // The registration thread links it; the address is stored at once all the same.
        data.SetDeviceIp (address);
        data.SetDeviceChosen (true);
        // Only this branch persists the address here.
        SafeAndLoad (instance.data.get(), instance.constants.get()).SafeFiles (1, "IP", address);
    }
    else
    {
        LinkUnit (instance, address);
        // The serial number and the status port of the chosen unit are read on a worker.
        data.SetDeviceSelected (true);
    }
}

void DeviceDialogs::LinkUnit (const Instance& instance, const std::string& address)
{
    // A UnitLink is built for this call only, over the instance's data and TCP/IP objects.
    UnitLink (*instance.data, *instance.tcpip).Link (address, UnitLink::chosenInDialog);
}

void DeviceDialogs::StopWaiting (const Instance& instance)
{
    instance.data->SetWaitingForDeviceChoice (false);
}
