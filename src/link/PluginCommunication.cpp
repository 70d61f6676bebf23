#include "PluginCommunication.h"

#include "TCPIP.h"

#include "core/GlobalData.h"
#include "core/Log.h"
#include "core/ProductConstants.h"
#include "core/SafeAndLoad.h"

#include <algorithm>
#include <limits>

namespace
{
constexpr const char* logSource = "PluginCommunication";
constexpr int masterNumber = InstanceTables::masterNumber;
constexpr int noNumber = InstanceTables::noNumber;

InstanceTables& tables()
{
    return InstanceTables::forThisModule();
}
} // namespace

//==============================================================================
// What the instance's waiting threads share with it. They hold it (and through it the
// instance's shared objects) themselves, so a thread that ends late never meets freed memory.
struct PluginCommunication::Context
{
    std::shared_ptr<GlobalData> globalData;
    std::shared_ptr<TCPIP> tcpip;
    std::shared_ptr<SafeAndLoad> safeAndLoad;
    std::shared_ptr<const ProductConstants> globalSettings;
    std::string productName;

    std::atomic<int> instanceNumber { noNumber };
    std::atomic<bool> listVerified { false };
    std::atomic<bool> closing { false };

    bool StopRequested() const { return closing.load() || globalData->GetPleaseExit(); }

    void Log (int level, const std::string& message, int line) const
    {
        writeLog (level, juce::String::fromUTF8 (message.c_str()), logSource, line, productName);
    }

    // Posts into the entry as soon as it is free, looking every sleepMs; false once the
    // instance closes or the tries (when given) run out.
    bool PostWhenFree (int to, int code, int sleepMs, const std::string& selectedIp = {}, int tries = -1) const
    {
        for (int attempt = 0; tries < 0 || attempt < tries; ++attempt)
        {
            // An instance that took over as master meanwhile has nobody to tell.
            if (StopRequested() || (to == masterNumber && instanceNumber == masterNumber))
                return false;
            if (tables().Post (to, { code, instanceNumber.load(), selectedIp }))
                return true;
            juce::Thread::sleep (sleepMs);
        }
        return false;
    }

    // Polls every sleepMs while the condition holds; false when the instance closes first.
    bool WaitWhile (const std::function<bool()>& condition, int sleepMs) const
    {
        constexpr auto noDeadline = std::numeric_limits<juce::uint32>::max();
        waitWhile ([&] { return ! StopRequested() && condition(); }, sleepMs, noDeadline);
        return ! StopRequested();
    }

    // A slave becomes the master only when no live instance holds the master's number: a
    // master that is merely slow to answer (the host creating instances in a row on the
    // message thread) keeps its role. The new master takes number 1, so the others' messages
    // for the master reach it.
    bool TakeOverIfMasterGone()
    {
        const int number = instanceNumber.load();
        if (number == masterNumber || number == noNumber || ! tables().TakeOverMasterNumber (number))
            return false;

        instanceNumber = masterNumber;
        globalData->SetInstanceIpCount (masterNumber);
        globalData->SetIsMaster (true);
        Log (35, "Me is master", __LINE__);
        return true;
    }
};

//==============================================================================
PluginCommunication::PluginCommunication (std::shared_ptr<GlobalData> globalDataToUse, std::shared_ptr<TCPIP> client,
                                          std::shared_ptr<SafeAndLoad> files, std::shared_ptr<const ProductConstants> constants)
    : context (std::make_shared<Context>())
{
    context->globalData = std::move (globalDataToUse);
    context->tcpip = std::move (client);
    context->safeAndLoad = std::move (files);
    context->globalSettings = std::move (constants);
    context->productName = context->globalSettings->GetProductName();

    context->instanceNumber = tables().TakeNumber();
    startTimer (timerPeriodMs);
    context->globalData->SetInstanceIpCount (context->instanceNumber);
    Register();
}

PluginCommunication::~PluginCommunication()
{
    stopTimer();
    context->closing = true;
    if (! workers.waitForAll (deadlineIn (closeWaitMs)))
        context->Log (0, "Registration threads still running at close: " + std::to_string (workers.getLiveCount()), __LINE__);

    // After the threads: a late one can no longer post under a number that is free again.
    tables().ReleaseNumber (context->instanceNumber);
}

int PluginCommunication::GetInstanceNumber() const noexcept
{
    return context->instanceNumber.load();
}

int PluginCommunication::GetInstanceCount()
{
    return tables().CountLive();
}

int PluginCommunication::GetMessage (int i)
{
    return tables().GetCode (i);
}

bool PluginCommunication::SetMessage (int code, int to)
{
    return tables().Post (to, { code, context->instanceNumber.load(), {} });
}

int PluginCommunication::Register()
{
    auto& data = *context->globalData;
    const int number = context->instanceNumber;
    context->Log (35, "Plugin Count ist : " + std::to_string (tables().CountLive()), __LINE__);

    if (number == noNumber)
    {
        // Every mailbox entry is taken: no master could answer, so the instance works alone
        // and its editor offers the address entry at once.
        context->Log (35, "No instance number left, working without the other instances", __LINE__);
        data.SetDeviceFinderDone();
        return 1;
    }

    if (number == masterNumber)
    {
        data.SetIsMaster (true);
        context->Log (35, "Me is master", __LINE__);
        return 1;
    }

    data.SetIsMaster (false);
    data.UpdateSlaveNumber (number);
    context->safeAndLoad->LoadFiles();
    StartThread (delegatorSlaveRegister, "Slave Register");
    return 1;
}

void PluginCommunication::StartThread (void (*body) (std::shared_ptr<Context>), const char* name)
{
    if (! workers.start ([body, shared = context] { body (shared); }))
        context->Log (0, std::string (name) + " Thread could not be started", __LINE__);
}

//==============================================================================
void PluginCommunication::timerCallback()
{
    if (context->instanceNumber == noNumber)
        return;

    if (! context->globalData->GetIsMaster())
        context->TakeOverIfMasterGone();

    const auto message = tables().GetMessage (context->instanceNumber);
    if (message.code > 0)
        HandleMessage (message);

    MirrorDeviceList();
    if (context->globalData->GetIsMaster())
        MirrorReportedIps();

    if (context->globalData->CheckRequestIpList())
        SendRequestIpAgain();
}

void PluginCommunication::HandleMessage (const InstanceTables::Message& message)
{
    const int own = context->instanceNumber;
    if (message.sender == own && message.code != MsgIpSelectedDone)
    {
        tables().Clear (own);   // sent before this instance took over as master
        return;
    }

    switch (message.code)
    {
        case MsgRegister:          AcceptRegister (message.sender); break;
        case MsgRequestIp:
        case MsgRequestIpAgain:    RequestedIp (message.sender); break;
        case MsgIpSelected:        IpSelected (message.sender, message.selectedIp); break;
        case MsgSlaveChangedHisIp: SlaveChangedHisIp (message.sender, message.selectedIp); break;
        case MsgIpSelectedDone:    tables().Clear (own); break;

        case MsgAcceptRegister:
            tables().Clear (own);
            StartThread (delegatorAcceptRegister, "Accept Register");
            break;

        case MsgIpListChecked:
        case MsgIpListUnchecked:
            context->listVerified = message.code == MsgIpListChecked;
            tables().Clear (own);
            StartThread (delegatorReceiveIP, "Receive Ip");
            break;

        default:
            break;   // unknown codes stay where they are
    }
}

// The reply waits in the own entry for the slave's entry to be free: retried next tick.
void PluginCommunication::AcceptRegister (int from)
{
    const int own = context->instanceNumber;
    if (tables().Reply (own, from, MsgAcceptRegister))
        context->Log (own, "Accept Register", __LINE__);
}

void PluginCommunication::RequestedIp (int from)
{
    if (ListsBeingMade())
        return;   // the request stays and is handled on a later tick

    int code = 0;
    const auto offer = MakeOffer (code);
    const int own = context->instanceNumber;
    if (tables().Reply (own, from, code, &offer))
        context->Log (own, "IP's zur abgabe bereit, geht an : " + std::to_string (from) + " Message num : " + std::to_string (code),
                      __LINE__);
}

// The lists are current only once the master's own search and its re-discovery are over; an
// offer made earlier would hand the slave an empty or an old list.
bool PluginCommunication::ListsBeingMade() const
{
    const auto& data = *context->globalData;
    return ! data.GetDeviceCheckDone() || data.GetDeviceFinderRunning() || data.GetDeviceSearchActive() != 0
        || (data.GetDeviceFound() && ! data.GetCheckerCreated());
}

// The units no instance uses (checked), else every unit of the last re-discovery (unchecked).
// Empty addresses are never offered.
InstanceTables::Offer PluginCommunication::MakeOffer (int& code) const
{
    const auto& data = *context->globalData;
    const int freeCount = data.GetFreeDeviceCount();
    const bool checked = freeCount > 0;
    const int count = std::min (checked ? freeCount : data.GetFoundDeviceCount(), InstanceTables::highestNumber);
    code = checked ? MsgIpListChecked : MsgIpListUnchecked;

    InstanceTables::Offer offer;
    for (int i = 1; i <= count; ++i)
    {
        const auto ip = checked ? data.GetFreeDeviceIp (i) : data.GetFoundDeviceIp (i);
        if (ip.empty())
            continue;
        offer.sharedIps.push_back (ip);
        offer.sharedSerials.push_back (data.GetDeviceListName (i));
    }
    return offer;
}

void PluginCommunication::IpSelected (int from, const std::string& selectedIp)
{
    const int own = context->instanceNumber;
    tables().Replace (own, MsgIpSelectedDone);
    RecordReport (from, selectedIp);
    context->Log (own, "IP Selected", __LINE__);
}

void PluginCommunication::SlaveChangedHisIp (int from, const std::string& selectedIp)
{
    const int own = context->instanceNumber;
    tables().Clear (own);
    RecordReport (from, selectedIp);
    context->Log (own, "Slave changed his ip", __LINE__);
}

// The bound of the re-discovery's in-use test covers every instance that reported, not only
// the last one.
void PluginCommunication::RecordReport (int from, const std::string& selectedIp)
{
    auto& data = *context->globalData;
    data.SetInstanceIpCount (std::max (data.GetInstanceIpCount(), from));
    data.SetInstanceDeviceIp (from, selectedIp);
    tables().SetReportedIp (from, selectedIp);
}

// The reports live in the module's tables too: a slave that closes frees its unit there, and
// a slave that takes over as master learns what the others use.
void PluginCommunication::MirrorReportedIps()
{
    auto& data = *context->globalData;
    const auto reported = tables().GetReportedIps();
    int highest = masterNumber;
    for (int number = masterNumber + 1; number <= InstanceTables::highestNumber; ++number)
    {
        const auto& ip = reported[(size_t) number];
        if (data.GetInstanceDeviceIp (number) != ip)
            data.SetInstanceDeviceIp (number, ip);
        if (! ip.empty())
            highest = number;
    }
    data.SetInstanceIpCount (highest);
}

void PluginCommunication::MirrorDeviceList()
{
    auto& data = *context->globalData;
    if (data.GetIsMaster())
    {
        const int count = std::clamp (data.GetDeviceListCount(), 0, InstanceTables::highestNumber);
        std::vector<std::string> addresses;
        for (int i = 1; i <= count; ++i)
            addresses.push_back (data.GetDeviceListIp (i));
        tables().SetDeviceList (addresses);
        return;
    }

    const auto addresses = tables().GetDeviceList();
    for (size_t i = 0; i < addresses.size(); ++i)
        data.SetDeviceListIp ((int) i + 1, addresses[i]);
    data.SetDeviceListCount ((int) addresses.size());
}

// A request that finds the master's entry busy is kept for the next tick, so it never
// replaces a message that still waits there.
void PluginCommunication::SendRequestIpAgain()
{
    if (! SetMessage (MsgRequestIpAgain, masterNumber))
        context->globalData->SetRequestIpList (true);
}

//==============================================================================
void PluginCommunication::delegatorSlaveRegister (std::shared_ptr<Context> context)
{
    context->Log (0, "Slave Register Thread started", __LINE__);

    while (! context->StopRequested() && ! context->globalData->GetIsMaster())
    {
        if (context->PostWhenFree (masterNumber, MsgRegister, 10, {}, registerTries))
            break;
        if (context->TakeOverIfMasterGone())
            break;
    }

    context->Log (0, "Slave Register Thread ended", __LINE__);
}

void PluginCommunication::delegatorAcceptRegister (std::shared_ptr<Context> context)
{
    context->Log (0, "Accept Register Thread started", __LINE__);
    context->PostWhenFree (masterNumber, MsgRequestIp, 1);
    context->Log (0, "Accept Register Thread ended", __LINE__);
}

void PluginCommunication::delegatorReceiveIP (std::shared_ptr<Context> context)
{
    context->Log (0, "Receive Ip Thread started", __LINE__);
    const bool checked = context->listVerified;
    auto& data = *context->globalData;

    // A checked list waits for the slave's search to be under way and compares it with the
    // address stored for this instance.
    const bool goOn = ! checked || context->WaitWhile ([&data] { return ! data.GetDeviceFinderRunning(); }, 5);
    if (goOn)
    {
        if (checked)
            context->safeAndLoad->LoadFiles();
        ChooseFromOffer (*context, checked);
    }
    context->Log (0, "Receive Ip Thread ended", __LINE__);
}

//==============================================================================
namespace
{
bool isOffered (const InstanceTables::Offer& offer, const std::string& address)
{
    return ! address.empty() && std::find (offer.sharedIps.begin(), offer.sharedIps.end(), address) != offer.sharedIps.end();
}
} // namespace

// The slave's side of an offer. Wherever a unit is linked, deviceFound is written before the
// end of the search is reported: the editor picks its view from it when it sees the end.
struct PluginCommunication::SlaveChoice
{
    static void LinkStored (Context& context, const std::string& address)
    {
        context.tcpip->SetIP (address);
        context.globalData->SetDeviceFound();
        context.globalData->SetDeviceFinderDone();
    }

    static void LinkOnlyOffered (Context& context, const std::string& address)
    {
        context.globalData->SetDeviceIp (address);
        context.tcpip->SetIP (address);
        tables().ClearOfferedIps (context.instanceNumber);
        context.globalData->SetDeviceFound();
        context.globalData->SetDeviceFinderDone();
    }

    // Hands the offer to the editor's chooser and waits for the user's answer; false when the
    // instance closes first. The wait is marked before the request is raised, so a dialog
    // that is answered at once cannot leave the slave waiting.
    static bool AskUser (Context& context, const InstanceTables::Offer& offer, bool allOccupied)
    {
        auto& data = *context.globalData;
        for (int i = 0; i < offer.sharedIpCount(); ++i)
            data.SetBroadcastIp (i + 1, offer.sharedIps[(size_t) i]);
        data.SetBroadcastCount (offer.sharedIpCount());

        data.SetWaitingForDeviceChoice (true);
        if (allOccupied)
            data.SetShowDevicesOccupiedAlert (true);
        else
            data.SetShowChooseDeviceAlert (true);
        return context.WaitWhile ([&data] { return data.GetWaitingForDeviceChoice(); }, 5);
    }

    // The address the user chose (or the stored one when the user gave up). An empty one is
    // never written over the stored "IP" file.
    static std::string TakeAnswer (Context& context)
    {
        const auto chosen = context.globalData->GetDeviceIp();
        if (! chosen.empty())
            context.tcpip->SetIP (chosen);
        tables().ClearOfferedIps (context.instanceNumber);
        return chosen;
    }

    static void Report (Context& context, const std::string& selectedIp)
    {
        context.PostWhenFree (masterNumber, MsgIpSelected, 10, selectedIp);
    }
};

// A checked list holds the units no instance uses: the stored unit is linked when it is one
// of them. An unchecked list holds every unit, all in use: the user picks one to share.
void PluginCommunication::ChooseFromOffer (Context& context, bool checked)
{
    auto& data = *context.globalData;
    const auto offer = tables().GetOffer (context.instanceNumber);
    const auto stored = data.GetDeviceIp();
    std::string selected;

    if (checked && isOffered (offer, stored))
    {
        selected = stored;
        SlaveChoice::LinkStored (context, stored);
    }
    else if (offer.sharedIpCount() > 1)
    {
        if (! SlaveChoice::AskUser (context, offer, ! checked))
            return;
        selected = SlaveChoice::TakeAnswer (context);
        // A checked choice is linked by the chooser's answer; a shared unit whatever the
        // answer, unless no address is left at all.
        if (! checked && ! selected.empty())
            data.SetDeviceFound();
        data.SetDeviceFinderDone();
    }
    else if (offer.sharedIpCount() == 1)
    {
        selected = offer.sharedIps.front();
        SlaveChoice::LinkOnlyOffered (context, selected);
    }
    else
    {
        data.SetDeviceFinderDone();
    }

    SlaveChoice::Report (context, selected);
}
