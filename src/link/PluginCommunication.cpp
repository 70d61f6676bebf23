#include "PluginCommunication.h"

#include "DeviceFinder.h"
#include "TCPIP.h"
#include "UnitLink.h"

#include "core/GlobalData.h"
#include "core/Log.h"
#include "core/ProductConstants.h"
#include "core/SafeAndLoad.h"

#include <algorithm>
#include <limits>

namespace
{
constexpr const char* communicationLogSource = "PluginCommunication";
constexpr int masterNumber = InstanceTables::masterNumber;
constexpr int noNumber = InstanceTables::noNumber;
// A person's answer in the unit chooser, which may stay open all session: looked for in slices
// that still end a close at once.
constexpr int choiceLookMs = 20;

InstanceTables& tables()
{
    return InstanceTables::forThisModule();
}
}   // namespace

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
    int folderNumber = noNumber;   // the number taken at construction: its settings folder
    std::atomic<bool> listVerified { false };
    std::atomic<bool> closing { false };

    bool StopRequested() const { return closing.load() || globalData->GetPleaseExit(); }

    void Log (int level, const std::string& message, int line) const
    {
        writeLog (level, juce::String::fromUTF8 (message.c_str()), communicationLogSource, line, productName);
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
PluginCommunication::PluginCommunication (WorkerThreads& instanceWorkers, std::shared_ptr<GlobalData> globalDataToUse,
                                          std::shared_ptr<TCPIP> client, std::shared_ptr<SafeAndLoad> files,
                                          std::shared_ptr<const ProductConstants> constants)
    : context (std::make_shared<Context>()),
      workers (instanceWorkers)
{
    context->globalData = std::move (globalDataToUse);
    context->tcpip = std::move (client);
    context->safeAndLoad = std::move (files);
    context->globalSettings = std::move (constants);
    context->productName = context->globalSettings->GetProductName();

    context->instanceNumber = tables().TakeNumber();
    context->folderNumber = context->instanceNumber;
    if (! timer.Start (timerPeriodMs))
        context->Log (0, "Timer could not be started", __LINE__);
    context->globalData->SetInstanceIpCount (context->instanceNumber);
    Register();
}

PluginCommunication::~PluginCommunication()
{
    timer.Stop();
    context->closing = true;
    workers.close (deadlineIn (WorkerThreads::closeBoundMs), context->productName);

    // After the threads: a late one can no longer post under a number that is free again.
    tables().ReleaseNumber (context->instanceNumber);
    tables().ReleaseFolder (context->folderNumber);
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
    tables().ReserveStoredUnit (number, data.GetDeviceIp());
    StartThread (delegatorSlaveRegister, "Slave Register");
    return 1;
}

void PluginCommunication::StartThread (void (*body) (std::shared_ptr<Context>), const char* name)
{
    if (! workers.start ([body, shared = context] { body (shared); }))
        context->Log (0, std::string (name) + " Thread could not be started", __LINE__);
}

//==============================================================================
void PluginCommunication::OnTimer()
{
    if (context->instanceNumber == noNumber)
        return;

    if (! context->globalData->GetIsMaster())
        context->TakeOverIfMasterGone();

    ClaimOwnUnit();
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
        case MsgRegister: AcceptRegister (message.sender); break;
        case MsgRequestIp:
        case MsgRequestIpAgain: RequestedIp (message.sender); break;
        case MsgIpSelected: IpSelected (message.sender, message.selectedIp); break;
        case MsgSlaveChangedHisIp: SlaveChangedHisIp (message.sender, message.selectedIp); break;
        case MsgIpSelectedDone: tables().Clear (own); break;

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

        default: break;   // unknown codes stay where they are
    }
}

// Every instance keeps the unit it drives in the module's tables, the master included, so no
// other instance takes it without asking (a unit chosen in the menu counts too).
void PluginCommunication::ClaimOwnUnit()
{
    const auto& data = *context->globalData;
    if (data.GetDeviceFound())
        tables().ClaimUnit (context->instanceNumber, data.GetDeviceIp(), InstanceTables::Claim::shared);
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
    if (! tables().Reply (own, from, code, &offer))
        return;

    if (code == MsgIpListChecked)
        for (const auto& ip : offer.sharedIps)
            TakeOffFreeList (ip);
    context->Log (
        own, "IP's zur abgabe bereit, geht an : " + std::to_string (from) + " Message num : " + std::to_string (code),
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
// Empty addresses are never offered, nor as free a unit that an instance took since the last
// re-discovery. A free unit is offered to one slave only: it leaves the free list once the
// offer is placed, and the next re-discovery frees it again if that slave did not take it.
InstanceTables::Offer PluginCommunication::MakeOffer (int& code) const
{
    const auto& data = *context->globalData;
    const int own = context->instanceNumber;
    InstanceTables::Offer offer;

    for (int i = 1; i <= std::min (data.GetFreeDeviceCount(), InstanceTables::highestNumber); ++i)
    {
        const auto ip = data.GetFreeDeviceIp (i);
        if (! ip.empty() && ! tables().IsClaimedByAnother (own, ip) && ! tables().IsReservedByAnother (own, ip))
        {
            offer.sharedIps.push_back (ip);
            offer.sharedSerials.push_back (data.GetDeviceListName (i));
        }
    }

    code = offer.sharedIpCount() > 0 ? MsgIpListChecked : MsgIpListUnchecked;
    if (code == MsgIpListChecked)
        return offer;

    for (int i = 1; i <= std::min (data.GetFoundDeviceCount(), InstanceTables::highestNumber); ++i)
    {
        const auto ip = data.GetFoundDeviceIp (i);
        if (ip.empty())
            continue;
        offer.sharedIps.push_back (ip);
        offer.sharedSerials.push_back (data.GetDeviceListName (i));
    }
    return offer;
}

// Entries first, the count after, as the re-discovery writes them.
void PluginCommunication::TakeOffFreeList (const std::string& ip)
{
    auto& data = *context->globalData;
    const int count = std::min (data.GetFreeDeviceCount(), InstanceTables::highestNumber);
    int kept = 0;
    for (int i = 1; i <= count; ++i)
        if (const auto entry = data.GetFreeDeviceIp (i); entry != ip)
            data.SetFreeDeviceIp (++kept, entry);
    data.SetFreeDeviceCount (kept);
}

void PluginCommunication::IpSelected (int from, const std::string& selectedIp)
{
    const int own = context->instanceNumber;
    tables().Replace (own, MsgIpSelectedDone);
    RecordReport (from, selectedIp);
    // At once, not with the next re-discovery: the unit must not be offered as free meanwhile.
    if (! selectedIp.empty())
        TakeOffFreeList (selectedIp);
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
namespace
{
bool isOffered (const InstanceTables::Offer& offer, const std::string& address)
{
    return ! address.empty()
           && std::find (offer.sharedIps.begin(), offer.sharedIps.end(), address) != offer.sharedIps.end();
}
}   // namespace

// The slave's side of an offer.
struct PluginCommunication::SlaveChoice
{
    enum class Outcome
    {
        linked,
        inUse,
        notAnswering
    };

    // Links a unit without asking the user: only one that answers as a unit of ours (with the
    // expected serial, for the stored one) and that no other instance drives. A unit that
    // fails the check is never written into the "IP" file.
    static Outcome TryLink (Context& context, const std::string& address, bool isStoredUnit)
    {
        const int own = context.instanceNumber;
        if (tables().IsClaimedByAnother (own, address)
            || (! isStoredUnit && tables().IsReservedByAnother (own, address)))
            return Outcome::inUse;

        auto probe = std::make_shared<TCPIP> (context.safeAndLoad, context.globalData, context.globalSettings);
        probe->UseAddress (address);
        const int check =
            DeviceFinder (context.globalSettings, probe, nullptr, context.globalData).CheckUnitAtClientAddress();
        if (check != 1 && (isStoredUnit || check != 2))
            return Outcome::notAnswering;

        if (! UnitLink (*context.globalData, *context.tcpip, own).Link (address, UnitLink::offeredByMaster))
            return Outcome::inUse;

        tables().ClearOfferedIps (own);
        return Outcome::linked;
    }

    // Hands the units to the editor's chooser and waits for the user's answer. The wait is
    // marked before the request is raised, so a dialog that is answered at once cannot leave
    // the slave waiting. Returns the unit linked: the one the user chose, the stored unit when
    // it answered at its address meanwhile (the processor links it and ends the wait), or
    // none when the user gave up or the instance closed; then the stored unit stays stored.
    static std::string AskUser (Context& context, const std::vector<std::string>& units, bool allOccupied)
    {
        auto& data = *context.globalData;
        for (size_t i = 0; i < units.size(); ++i)
            data.SetBroadcastIp ((int) i + 1, units[i]);
        data.SetBroadcastCount ((int) units.size());

        data.CheckDeviceChosen();
        data.SetAskedAboutOtherUnits (true);
        data.SetChoiceAwaited (true);
        data.SetWaitingForDeviceChoice (true);
        if (allOccupied)
            data.SetShowDevicesOccupiedAlert (true);
        else
            data.SetShowChooseDeviceAlert (true);
        const bool answered = context.WaitWhile ([&data] { return data.GetWaitingForDeviceChoice(); }, choiceLookMs);
        data.SetChoiceAwaited (false);
        if (! answered)
            return {};

        tables().ClearOfferedIps (context.instanceNumber);
        const auto chosen = data.GetDeviceIp();
        if (! data.CheckDeviceChosen() || chosen.empty())
        {
            // The stored unit may have answered meanwhile: the instance linked it and closed
            // the question, and that unit is the one to report.
            const bool storedUnitLinked = data.GetDeviceFound();
            data.SetDeviceFinderDone();
            return storedUnitLinked ? chosen : std::string();
        }

        // The user's choice: a unit another instance drives is shared knowingly.
        UnitLink (data, *context.tcpip, context.instanceNumber).Link (chosen, UnitLink::chosenFromOffer);
        return chosen;
    }

    static void Report (Context& context, const std::string& selectedIp)
    {
        context.PostWhenFree (masterNumber, MsgIpSelected, 10, selectedIp);
    }
};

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

// A slave first tries its own stored unit, as the master's search does: it may answer at its
// address though not the broadcast (another subnet), or the master may have found nothing.
// The master's offer serves only when that fails.
void PluginCommunication::delegatorAcceptRegister (std::shared_ptr<Context> context)
{
    context->Log (0, "Accept Register Thread started", __LINE__);
    const auto stored = context->globalData->GetDeviceIp();
    const bool linked =
        ! stored.empty() && SlaveChoice::TryLink (*context, stored, true) == SlaveChoice::Outcome::linked;
    tables().EndReservation (context->instanceNumber);
    if (linked)
        SlaveChoice::Report (*context, stored);
    else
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

// A checked list holds the units no instance uses: the stored unit is linked when it is one
// of them and answers, else the only one offered, else the user chooses. An unchecked list
// holds units in use by other instances: one of them is linked only when the user asks for
// it, even when it is the only one, and never the settings of this track onto another
// track's unit without that question.
void PluginCommunication::ChooseFromOffer (Context& context, bool checked)
{
    using Outcome = SlaveChoice::Outcome;
    auto& data = *context.globalData;
    const auto offer = tables().GetOffer (context.instanceNumber);
    const auto stored = data.GetDeviceIp();
    auto units = offer.sharedIps;
    units.erase (std::remove (units.begin(), units.end(), std::string()), units.end());
    bool occupied = ! checked;
    std::string linked;

    if (checked && isOffered (offer, stored))
    {
        const auto outcome = SlaveChoice::TryLink (context, stored, true);
        if (outcome == Outcome::linked)
            linked = stored;
        else if (outcome == Outcome::notAnswering)
            units.erase (std::remove (units.begin(), units.end(), stored), units.end());
        else
            occupied = true;
    }

    if (linked.empty() && ! occupied && units.size() == 1)
    {
        const auto outcome = SlaveChoice::TryLink (context, units.front(), false);
        if (outcome == Outcome::linked)
            linked = units.front();
        else if (outcome == Outcome::notAnswering)
            units.clear();
        else
            occupied = true;
    }

    if (linked.empty() && ! data.GetDeviceFound())
    {
        if (! units.empty())
            linked = SlaveChoice::AskUser (context, units, occupied);
        else
            data.SetDeviceFinderDone();
    }

    SlaveChoice::Report (context, linked);
}
