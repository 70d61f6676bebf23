#include "DeviceDialogs.h"

#include "core/GlobalData.h"
#include "core/SafeAndLoad.h"
#include "link/TCPIP.h"
#include "link/UnitLink.h"

JUCE_IMPLEMENT_SINGLETON (DeviceDialogs)

DeviceDialogs::~DeviceDialogs()
{
    clearSingletonInstance();
}

//==============================================================================
void DeviceDialogs::OpenChooser (Holder holder, std::unique_ptr<juce::AlertWindow> window, Instance instance,
                                 std::vector<std::string> addresses)
{
    auto* shown = window.get();
    auto& held = getInstance()->HeldBy (holder);

    // The window replaced leaves the modal state as it goes, so its own answer (none) still
    // reaches the instance that waits for it.
    held.window = std::move (window);
    held.owner = instance.data.get();

    ChooserAnswer answer { std::move (instance), std::move (addresses), shown };
    shown->enterModalState (true, juce::ModalCallbackFunction::create (std::move (answer)), false);
}

void DeviceDialogs::ChooserAnswer::operator() (int result) const
{
    auto* combo = window != nullptr ? window->getComboBoxComponent ("device") : nullptr;
    const int entry = combo != nullptr ? combo->getSelectedItemIndex() : -1;

    // Leaving the modal state does not hide a window; the holder keeps it until the next one.
    if (window != nullptr)
        window->setVisible (false);

    if (result == 1 && entry >= 0 && entry < (int) addresses.size())
        UnitChosen (instance, addresses[(size_t) entry]);
    StopWaiting (instance);
}

void DeviceDialogs::CloseChoosersOf (const GlobalData* owner)
{
    auto* dialogs = getInstanceWithoutCreating();
    if (dialogs == nullptr)
        return;

    for (auto* held : { &dialogs->deviceChoiceAlert, &dialogs->otherDevicesAlert })
        if (held->owner == owner)
            held->window.reset();
}

juce::LookAndFeel& DeviceDialogs::ChooserLookAndFeel()
{
    return getInstance()->chooserLookAndFeel;
}

juce::AlertWindow* DeviceDialogs::GetHeld (Holder holder)
{
    auto* dialogs = getInstanceWithoutCreating();
    return dialogs != nullptr ? dialogs->HeldBy (holder).window.get() : nullptr;
}

//==============================================================================
void DeviceDialogs::UnitChosen (const Instance& instance, const std::string& address)
{
    auto& data = *instance.data;
    if (data.GetPleaseExit() || address.empty())
        return;

    if (data.GetChoiceAwaited())
    {
        // The registration thread links it; the address is stored at once all the same.
        data.SetDeviceIp (address);
        data.SetDeviceChosen (true);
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
    UnitLink (*instance.data, *instance.tcpip).Link (address, UnitLink::chosenInDialog);
}

void DeviceDialogs::StopWaiting (const Instance& instance)
{
    instance.data->SetWaitingForDeviceChoice (false);
}
