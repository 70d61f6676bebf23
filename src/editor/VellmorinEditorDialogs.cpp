// The dialogs that turn the unit search's requests into questions to the engineer: the unit
// choice, the units with another serial number, the one unit with another serial number, and
// the occupied units. The timer opens them; their answers belong to the instance.
#include "VellmorinEditor.h"

#include "MyAlertWindow.h"

#include "core/GlobalData.h"
#include "core/ProductConstants.h"
#include "link/Broadcast.h"
#include "plugin/VellmorinProcessor.h"
#include "ui/WindowKeeper.h"

namespace
{
constexpr juce::uint32 questionBackground = 0xffffffff;
} // namespace

// Several requests of one tick open their dialogs in this order.
void VellmorinEditor::OpenRequestedDialogs()
{
    if (globalData->CheckShowChooseDeviceAlert())
        AlertMoreThenOneDevice();
    if (globalData->CheckShowOtherDevicesAlert())
        AlertWrongSerialMoreDevices();
    if (globalData->CheckShowOtherDeviceAlert())
        AlertWrongSerialOneDevice();
    if (globalData->CheckShowDevicesOccupiedAlert())
        AlertAllDevicesOccupied();
}

void VellmorinEditor::AlertMoreThenOneDevice()
{
    OpenChooser (DeviceDialogs::Holder::deviceChoice, "More then one device found",
                 "More then one device was found, please choose one", AddressItems(), false, &DeviceDialogs::ChooserLookAndFeel());
}

void VellmorinEditor::AlertAllDevicesOccupied()
{
    const juce::String product (globalSettings->GetProductName());
    OpenChooser (DeviceDialogs::Holder::deviceChoice, "More then one device found",
                 "All " + product + " are occupied, but if u want u can connect again on one of these :", AddressItems(), false,
                 nullptr);
}

// The master names each unit by its name, serial number and address; a slave has the serial
// numbers the master sent.
void VellmorinEditor::AlertWrongSerialMoreDevices()
{
    const int count = globalData->GetBroadcastCount();
    const bool master = globalData->GetIsMaster();
    juce::StringArray items;
    for (int i = 1; i <= count; ++i)
    {
        if (master)
            items.add ("Device Name : " + juce::String (globalData->GetWrongSerialName (i - 1)) + " Serial : "
                       + juce::String (globalData->GetDeviceListName (i)) + " Ip : " + juce::String (globalData->GetBroadcastIp (i)));
        else
            items.add (juce::String (globalData->GetChoiceSerial (i)));
    }

    const juce::String product (globalSettings->GetProductName());
    OpenChooser (DeviceDialogs::Holder::otherDevices, "Where is my " + product,
                 "The " + product + " which you normally take couldn't be found, but there are were more than those found. "
                     "Do you want to connect with one of them? ",
                 items, true, nullptr);
}

void VellmorinEditor::OpenChooser (DeviceDialogs::Holder holder, const juce::String& title, const juce::String& message,
                                   const juce::StringArray& items, bool withCancel, juce::LookAndFeel* look)
{
    globalData->SetWaitingForDeviceChoice (true);

    auto window = std::make_unique<juce::AlertWindow> (title, message, juce::MessageBoxIconType::NoIcon, nullptr);
    if (look != nullptr)
        window->setLookAndFeel (look);
    window->addComboBox ("device", items, {});
    window->addButton ("OK", 1, juce::KeyPress (juce::KeyPress::returnKey));
    if (withCancel)
        window->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));

    DeviceDialogs::OpenChooser (holder, std::move (window), DialogInstance(), OfferedAddresses());
}

// The one unit that answered, offered as it answered when the question opened.
void VellmorinEditor::AlertWrongSerialOneDevice()
{
    const juce::String product (globalSettings->GetProductName());
    const auto message = "The " + product + " which you normally use couldn't be found, but another " + product
                         + " was found. Do you want to connect to this one?";

    const auto* broadcaster = owner.GetBroadcaster();
    MyAlertWindow::OfferedUnit offered;
    if (broadcaster != nullptr)
        offered = { broadcaster->GetAnswerIp (1), broadcaster->GetAnswerName (1) };

    auto* window = new MyAlertWindow ("Where is my Friend?", juce::Colour (questionBackground), DialogInstance(), offered, message);
    WindowKeeper::Keep (window, globalData);
    window->setAlwaysOnTop (true);

    auto& desktop = juce::Desktop::getInstance();
    auto mouse = desktop.getMainMouseSource().getScreenPosition();
    if (desktop.getGlobalScaleFactor() != 1.0f)
        mouse /= desktop.getGlobalScaleFactor();
    window->setBounds (mouse.roundToInt().x, mouse.roundToInt().y, MyAlertWindow::width, MyAlertWindow::height);

    window->setResizable (false, false);
    window->setUsingNativeTitleBar (true);
    window->setVisible (true);
    window->toFront (true);
    window->setAlwaysOnTop (true);

    globalData->SetWaitingForDeviceChoice (true);
}

DeviceDialogs::Instance VellmorinEditor::DialogInstance() const
{
    const auto link = owner.SharedLinkObjects();
    return { link.globalData, link.tcpip, link.constants };
}

// Entry n of a chooser is the address of answer n + 1.
std::vector<std::string> VellmorinEditor::OfferedAddresses() const
{
    std::vector<std::string> addresses;
    for (int i = 1; i <= globalData->GetBroadcastCount(); ++i)
        addresses.push_back (globalData->GetBroadcastIp (i));
    return addresses;
}

juce::StringArray VellmorinEditor::AddressItems() const
{
    juce::StringArray items;
    for (const auto& address : OfferedAddresses())
        items.add (address);
    return items;
}
