// The processor's work that talks to the unit. None of it runs on the host's message thread:
// a unit that accepts a connection and never answers would hold the host (and every other
// instance's timers) for the length of each request. The instance's record worker (one thread
// for its life: a status fetch comes on every tick) takes the synchronisation record while a
// job runs (statusFetchBusy), and the timer picks up what it left there.
#include "VellmorinProcessor.h"

#include "core/GlobalData.h"
#include "core/Log.h"
#include "core/ProductConstants.h"
#include "core/SafeAndLoad.h"

#include "link/Broadcast.h"
#include "link/DeviceFinder.h"
#include "link/InstanceTables.h"
#include "link/PluginCommunication.h"
#include "link/TCPIP.h"
#include "link/UnitLink.h"
#include "link/UnitProtocol.h"
#include "link/UnitQueries.h"

#include "ui/WindowKeeper.h"

namespace
{
constexpr int emptyStatusesBeforeProbe = 10;
constexpr juce::uint32 portRetryMs = 2000;
constexpr juce::uint32 serialRetryMs = 2000;
// A lost unit is looked for every second (its session waits for it); a stored unit not seen
// yet every two.
constexpr juce::uint32 lostUnitRetryMs = 1000;
constexpr juce::uint32 storedUnitRetryMs = 2000;

UnitQueries::Logger loggerFor (const std::string& product)
{
    return [product] (int code, const std::string& message) { VELLMORIN_LOG (code, message, product); };
}
}   // namespace

//==============================================================================
bool VellmorinProcessor::StartRecordWork (RecordWork work)
{
    return SyncRecord::StartJob (recordWorker, sync,
                                 [link = SharedLinkObjects(), work = std::move (work)] (SyncRecord& record)
                                 { work (record, link); });
}

VellmorinProcessor::LinkObjects VellmorinProcessor::SharedLinkObjects() const
{
    return { globalSettings, tcpip, broadcaster, globalData, safeAndLoad };
}

// Fire and forget: the reply, if any, goes to onReply on the worker.
void VellmorinProcessor::StartUnitRequest (const std::string& path, std::function<void (const std::string&)> onReply)
{
    const bool started = workers.start (
        [path, client = tcpip, onReply = std::move (onReply)]
        {
            std::string reply;
            if (client->GetSite (path, true, reply) == TCPIP::SiteResult::received && onReply)
                onReply (reply);
        });
    if (! started)
        log (0, "Request Thread could not be started");
}

//==============================================================================
// Status fetch.

void VellmorinProcessor::StartStatusFetch()
{
    StartRecordWork (
        [] (SyncRecord& record, const LinkObjects& link)
        {
            FetchPortIfUnknown (record, link);
            FetchSerialIfUnread (record, link);
            FetchStatus (record, *link.broadcaster, *link.tcpip, *link.globalData);
        });
}

// A unit linked without reading its port (an offer, a dialog's answer, the stored unit
// answering again) has none yet. A unit whose page names none is asked again every two
// seconds, not on every tick.
void VellmorinProcessor::FetchPortIfUnknown (SyncRecord& record, const LinkObjects& link)
{
    if (link.globalData->GetStatusPort() != 0)
        return;

    const auto now = juce::Time::getMillisecondCounter();
    if (record.lastPortRequest && now - *record.lastPortRequest < portRetryMs)
        return;

    record.lastPortRequest = now;
    link.globalData->SetStatusPort (
        UnitQueries::ReadDevicePort (*link.tcpip, loggerFor (link.constants->GetProductName())));
}

// A unit whose serial number could not be read when it was linked (busy, or the reply cut
// short) stays linked and is asked again every two seconds until it answers.
void VellmorinProcessor::FetchSerialIfUnread (SyncRecord& record, const LinkObjects& link)
{
    auto& data = *link.globalData;
    if (! data.GetSerialUnread())
        return;

    const auto now = juce::Time::getMillisecondCounter();
    if (record.lastSerialRequest && now - *record.lastSerialRequest < serialRetryMs)
        return;

    record.lastSerialRequest = now;
    const auto address = link.tcpip->GetIP();
    const auto serial = UnitQueries::ReadDeviceSerial (*link.tcpip, loggerFor (link.constants->GetProductName()));
    // Another unit linked meanwhile has its serial number settled by its own link.
    if (serial != UnitQueries::serialReadError && data.GetSerialUnread() && link.tcpip->GetIP() == address
        && ! data.GetPleaseExit())
        data.SetSerial (serial);
}

// One status datagram. Datagrams that stay away are counted (a datagram does not reset the
// count); after more than ten, one connection probe decides whether the unit is gone.
void VellmorinProcessor::FetchStatus (SyncRecord& record, Broadcast& broadcaster, TCPIP& tcpip, GlobalData& data)
{
    const auto text = broadcaster.ReceiveStatus();
    if (! text.empty())
    {
        NoteStatusArrival (record);
        ParseStatusInto (record, data, text);
    }
    else
    {
        ++record.emptyStatusCount;
    }

    if (record.emptyStatusCount <= emptyStatusesBeforeProbe)
        return;

    record.emptyStatusCount = 0;
    // A probe cut short by closing says nothing about the unit.
    if (tcpip.ProbeConnect() != TCPIP::ProbeResult::connected && ! data.GetPleaseExit())
        ReportLostUnit (record, data);
}

// Datagrams come some thirty times a second: a gap this long means the unit stopped sending
// (it restarted, or its network went) and the one that ends it says the unit is back.
void VellmorinProcessor::NoteStatusArrival (SyncRecord& record)
{
    constexpr juce::uint32 statusGapMs = 2000;
    const auto now = juce::Time::getMillisecondCounter();
    if (record.lastStatusAt && now - *record.lastStatusAt >= statusGapMs)
        record.statusCameBack = true;
    record.lastStatusAt = now;
}

// The fetch runs on a worker thread, so the editor learns of it through GlobalData and
// switches its own view on the message thread.
void VellmorinProcessor::ReportLostUnit (SyncRecord& record, GlobalData& data)
{
    if (record.editorOpen && data.GetViewMode() == ViewStereo)
    {
        data.SetViewMode (ViewNoDevice);
        data.SetShowNoDeviceView (true);
    }
    data.SetRepaintRequest (true);
    data.ClearDeviceFound();
    record.unitLost = true;
}

// The full upload's fallback when the unit sends no status: its status page holds the table.
void VellmorinProcessor::StartStatusPageFetch()
{
    StartRecordWork (
        [] (SyncRecord& record, const LinkObjects& link)
        {
            std::string reply;
            link.tcpip->GetSite ("/info", true, reply);
            if (! reply.empty())
                ParseStatusInto (record, *link.globalData, reply);
        });
}

//==============================================================================
// A unit chosen in the right-click menu: learn its serial number and status port, then
// recall its positions again.
void VellmorinProcessor::ConnectToSelectedDevice()
{
    sync->statusReceived = false;
    sync->unitRecalled = false;
    sync->unitLost = false;

    StartRecordWork (
        [address = globalData->GetDeviceIp()] (SyncRecord&, const LinkObjects& link)
        {
            const auto logger = loggerFor (link.constants->GetProductName());
            UnitLink (*link.globalData, *link.tcpip, InstanceTables::noNumber, logger)
                .Link (address, UnitLink::chosenUnitRead);
        });
}

//==============================================================================
// A unit that was lost (a switch restarted, a cable moved), and the stored unit that did not
// answer when the instance started (switched on later), are linked once the stored unit
// answers at its address with its name and serial. Only the instance's own stored unit is
// looked at, never one another instance drives, and not while a search runs or the user's
// choice is being linked: a unit is never taken behind anybody's back. A question about other
// units, open, cancelled or never shown, does not hold the stored unit off: it is the
// instance's own, and the question closes when it is linked.
//
// Message thread, with the record free: what a worker left in it is read only here.
void VellmorinProcessor::TryRelinkLostUnit()
{
    auto& record = *sync;
    if (globalData->GetDeviceFound())
    {
        // Whatever linked meanwhile (the user's choice in a question) stays the instance's.
        record.relinkFound = false;
        return;
    }
    if (! (record.unitLost || AwaitsStoredUnit()))
        return;

    if (record.relinkFound)
    {
        record.relinkFound = false;
        LinkUnitThatAnswersAgain();
        return;
    }

    const auto now = juce::Time::getMillisecondCounter();
    if (record.lastRelinkTry && now - *record.lastRelinkTry < (record.unitLost ? lostUnitRetryMs : storedUnitRetryMs))
        return;

    record.lastRelinkTry = now;
    StartRecordWork ([own = pluginCommunication->GetInstanceNumber()] (SyncRecord& checked, const LinkObjects& link)
                     { CheckStoredUnit (checked, link, own); });
}

// Nothing at work that links a unit by itself: no search runs, no answer of the user waits to
// be linked, and a slave's registration, if it still runs, only waits for the user's answer.
bool VellmorinProcessor::AwaitsStoredUnit() const
{
    const auto& data = *globalData;
    if (data.GetDeviceSearchActive() != 0 || data.GetDeviceChosen())
        return false;
    const bool registrationWaitsForTheUser = data.GetChoiceAwaited() && data.GetWaitingForDeviceChoice();
    return ! data.GetDeviceFinderRunning() || registrationWaitsForTheUser;
}

// On a worker: the stored address is read and probed with a client of its own, so the
// instance's client keeps whatever address it holds until the unit passes.
void VellmorinProcessor::CheckStoredUnit (SyncRecord& record, const LinkObjects& link, int ownNumber)
{
    const auto stored = link.safeAndLoad->GetSettingsFolder().getChildFile ("IP.txt");
    const auto address = stored.existsAsFile() ? stored.loadFileAsString().trim().toStdString() : std::string();
    if (address.empty() || InstanceTables::forThisModule().IsClaimedByAnother (ownNumber, address))
        return;

    auto probe = std::make_shared<TCPIP> (link.safeAndLoad, link.globalData, link.constants);
    probe->UseAddress (address);
    if (DeviceFinder (link.constants, probe, nullptr, link.globalData).CheckUnitAtClientAddress() != 1)
        return;

    record.relinkAddress = address;
    record.relinkFound = true;
}

// A lost unit takes the session whole, since the host may have changed it while the unit
// was away; a unit linked for the first time goes as a first link does (a restored session
// is uploaded, otherwise the knobs take the unit's positions).
//
// An instance that was asked about other units links its stored unit as a first link too: a
// restored session still waits to be uploaded whole, and an instance with none must not
// overwrite the unit's own settings with its defaults. The question closes, and an answer it
// may still give counts no more.
void VellmorinProcessor::LinkUnitThatAnswersAgain()
{
    auto& record = *sync;
    // The test and the claim are one step: two instances never take one unit unasked. The
    // record is set for the new link after it, within this tick: no worker owns the record now,
    // and the synchronisation that reads it runs on the next tick.
    const UnitLink link (*globalData, *tcpip, pluginCommunication->GetInstanceNumber());
    if (! link.Link (record.relinkAddress, UnitLink::answersAgain))
        return;

    CloseQuestionsAboutOtherUnits();
    const bool wasLost = record.unitLost;
    record.unitLost = false;
    record.statusReceived = false;
    record.emptyStatusCount = 0;
    record.lastStatusAt.reset();   // the first status after the link is no comeback
    record.statusCameBack = false;
    log (0, wasLost ? "Lost device answers again" : "Stored device answers");
    if (wasLost)
        stateLoaded = true;
    else
        record.unitRecalled = false;
}

// After the link, so that a slave's registration, which waits for the answer, finds the unit
// linked when it goes on.
void VellmorinProcessor::CloseQuestionsAboutOtherUnits()
{
    auto& data = *globalData;
    data.CheckShowChooseDeviceAlert();
    data.CheckShowOtherDevicesAlert();
    data.CheckShowOtherDeviceAlert();
    data.CheckShowDevicesOccupiedAlert();
    WindowKeeper::CloseUnitQuestionsOf (globalData.get());
    data.SetWaitingForDeviceChoice (false);
}
