#pragma once

#include "InstanceTables.h"
#include "core/SharedTimer.h"
#include "core/WorkerThreads.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <memory>
#include <string>

class GlobalData;
class ProductConstants;
class SafeAndLoad;
class TCPIP;

// Coordination of the plug-in instances of one module in a host process. Each instance takes
// a number at construction: the holder of number 1 is the master, which searches the network
// and hands the units it found to the others, the slaves. They talk through the module's
// mailbox (InstanceTables), one waiting message per instance, which every instance's 200 ms
// timer reads on the message thread:
//   slave -> 1: MsgRegister;  1 -> slave: MsgAcceptRegister; the slave tries its stored unit
//   at its address and, when it answers and no other instance drives it, links it and goes
//   on with MsgIpSelected; otherwise slave -> 1: MsgRequestIp;
//   1 -> slave: MsgIpListChecked (units no instance uses) or MsgIpListUnchecked (every unit
//   found); the slave links a unit or asks the user, then slave -> 1: MsgIpSelected.
// A unit another instance drives is linked only when the user chooses it: every instance
// claims the unit it drives in the module's tables. The master's list of found units is
// mirrored into every slave for its menu.
//
// The master's message thread never waits for a slave: a reply that cannot be placed yet is
// tried again on the next tick. The slaves' waits run on the instance's worker threads, share
// a context with this object (never this object itself) and stop when the instance closes;
// the instance's close waits for them.
class PluginCommunication
{
public:
    enum PluginMessage
    {
        MsgRegister = 1,
        MsgRequestIp = 3,
        MsgRequestIpAgain = 4,
        MsgIpSelected = 5,
        MsgAcceptRegister = 11,
        MsgIpListChecked = 13,
        MsgSlaveChangedHisIp = 14,
        MsgIpSelectedDone = 15,
        MsgIpListUnchecked = 23
    };

    static constexpr int timerPeriodMs = 200;
    static constexpr int registerTries = 100;   // 10 ms apart: a master that answers lives

    // Message thread. Registers the instance at once, so master or slave is decided here. The
    // instance's workers outlive this object.
    PluginCommunication (WorkerThreads& workers, std::shared_ptr<GlobalData> globalData, std::shared_ptr<TCPIP> tcpip,
                         std::shared_ptr<SafeAndLoad> safeAndLoad, std::shared_ptr<const ProductConstants> constants);
    // Message thread. Stops the instance's waiting threads and goes through the instance's
    // close (which has already run when the instance is torn down), then frees its number.
    ~PluginCommunication();

    // 1 for the master; 0 when all 98 numbers were taken (the instance then works alone).
    int GetInstanceNumber() const noexcept;

    // The number of live instances of this module in the process.
    static int GetInstanceCount();

    // The code waiting for instance i (1 to 98), or -1 outside that range.
    static int GetMessage (int i);
    // Writes a message for instance `to` unless one still waits there. Any thread.
    bool SetMessage (int code, int to);

private:
    struct Context;
    struct SlaveChoice;

    int Register();
    void OnTimer();
    void HandleMessage (const InstanceTables::Message& message);
    void AcceptRegister (int from);
    void RequestedIp (int from);
    void IpSelected (int from, const std::string& selectedIp);
    void SlaveChangedHisIp (int from, const std::string& selectedIp);
    void RecordReport (int from, const std::string& selectedIp);
    bool ListsBeingMade() const;
    InstanceTables::Offer MakeOffer (int& code) const;
    void TakeOffFreeList (const std::string& ip);
    void ClaimOwnUnit();
    void MirrorDeviceList();
    void MirrorReportedIps();
    void SendRequestIpAgain();
    void StartThread (void (*body) (std::shared_ptr<Context>), const char* name);

    static void delegatorSlaveRegister (std::shared_ptr<Context> context);
    static void delegatorAcceptRegister (std::shared_ptr<Context> context);
    static void delegatorReceiveIP (std::shared_ptr<Context> context);
    static void ChooseFromOffer (Context& context, bool checked);

    std::shared_ptr<Context> context;
    WorkerThreads& workers;
    SharedTimer timer { [this] { OnTimer(); } };

    JUCE_DECLARE_NON_COPYABLE (PluginCommunication)
};
