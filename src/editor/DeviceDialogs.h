#pragma once

#include "ui/WindowKeeper.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <string>
#include <vector>

class Broadcast;
class GlobalData;
class ProductConstants;
class TCPIP;

// The dialogs that ask the engineer which unit to link, shared by every instance of the
// process: a chooser opened by one instance replaces the chooser of the same kind that another
// one still shows. Message thread only. The WindowKeeper holds them, with the other windows
// an instance opens on its own, and closes them.
//
// A dialog belongs to the instance that raised it, not to the window that opened it: it keeps
// that instance's objects alive itself, answers nothing once the instance has closed, and is
// closed with the instance. Whatever way a chooser ends (OK, Cancel, Escape, replaced by a
// newer one, closed with its instance), the instance's registration thread stops waiting.
// What is still open when JUCE shuts down is deleted then, while the code is still loaded.
class DeviceDialogs : private juce::DeletedAtShutdown
{
public:
    // What an answer needs of the instance that asked, captured when the dialog opens.
    struct Instance
    {
        std::shared_ptr<GlobalData> data;
        std::shared_ptr<TCPIP> tcpip;
        std::shared_ptr<const ProductConstants> constants;
    };

    using Holder = WindowKeeper::Slot;

    // The answer of a chooser, given to the framework as its modal callback: the unit at the
    // chosen entry of the combo box "device", or none.
    struct ChooserAnswer
    {
        Instance instance;
        std::vector<std::string> addresses;   // entry n of the combo box is addresses[n]
        juce::Component::SafePointer<juce::AlertWindow> window;

        void operator() (int result) const;
    };

    // Opens the dialogs that the unit search asks for in the instance's GlobalData, in this
    // order when it asks for several at once: the unit choice, the units with another serial
    // number, the one unit with another serial number, the occupied units. Each opens and
    // returns; the one-unit question offers the broadcaster's first answer as it is now.
    // Called by the plug-in window's timer.
    static void OpenRequested (const Instance& instance, const Broadcast* broadcaster);

    // Puts the window into its holder (deleting the one held before, answered or not) and
    // shows it modally without waiting; the answer goes to the instance.
    static void OpenChooser (Holder holder, std::unique_ptr<juce::AlertWindow> window, Instance instance,
                             std::vector<std::string> addresses);

    // The look of the unit choice: shared, so that no window's look outlives its owner.
    static juce::LookAndFeel& ChooserLookAndFeel();

    // The chooser a holder shows now, or null.
    static juce::AlertWindow* GetHeld (Holder holder);

    // An answer that picked a unit. A registration thread that waits for the answer links it
    // itself; otherwise the unit is linked here, as the one-unit question's "Ok" links it.
    // The address is stored for the next session. Nothing is written once the instance closed.
    static void UnitChosen (const Instance& instance, const std::string& address);
    // Links the unit at the address to the instance.
    static void LinkUnit (const Instance& instance, const std::string& address);
    // Any answer, last: a registration thread that waits for it goes on.
    static void StopWaiting (const Instance& instance);

    ~DeviceDialogs() override;

    JUCE_DECLARE_SINGLETON_SINGLETHREADED_MINIMAL (DeviceDialogs)

private:
    DeviceDialogs() = default;

    static void AlertMoreThenOneDevice (const Instance& instance);
    static void AlertWrongSerialMoreDevices (const Instance& instance);
    static void AlertWrongSerialOneDevice (const Instance& instance, const Broadcast* broadcaster);
    static void AlertAllDevicesOccupied (const Instance& instance);
    static void OpenUnitChooser (const Instance& instance, Holder holder, const juce::String& title,
                                 const juce::String& message, const juce::StringArray& items, bool withCancel,
                                 juce::LookAndFeel* look);
    // Entry n of a chooser is the address of answer n + 1.
    static std::vector<std::string> OfferedAddresses (const GlobalData& data);
    static juce::StringArray AddressItems (const GlobalData& data);

    juce::LookAndFeel_V3 chooserLookAndFeel;
};
