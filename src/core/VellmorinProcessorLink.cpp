// The processor's work that talks to the unit. None of it runs on the host's message thread:
// a unit that accepts a connection and never answers would hold the host (and every other
// instance's timers) for the length of each request. A worker takes the synchronisation
// record while it runs (statusFetchBusy), and the timer picks up what it left there.
#include "VellmorinProcessor.h"

#include "GlobalData.h"
#include "Log.h"
#include "ProductConstants.h"

#include "link/Broadcast.h"
#include "link/DeviceFinder.h"
#include "link/TCPIP.h"
#include "link/UnitProtocol.h"
#include "link/UnitQueries.h"

namespace
{
constexpr int emptyStatusesBeforeProbe = 10;
constexpr juce::uint32 portRetryMs = 2000;
constexpr juce::uint32 relinkRetryMs = 2000;

UnitQueries::Logger loggerFor (const std::string& product)
{
    return [product] (int code, const std::string& message) { VELLMORIN_LOG (code, message, product); };
}
} // namespace

//==============================================================================
bool VellmorinProcessor::StartRecordWork (RecordWork work)
{
    sync->statusFetchBusy = true;
    const bool started = workers.start ([record = sync, link = SharedLinkObjects(), work = std::move (work)]
                                        {
                                            work (*record, link);
                                            record->statusFetchBusy = false;
                                        });
    if (! started)
        sync->statusFetchBusy = false;
    return started;
}

VellmorinProcessor::LinkObjects VellmorinProcessor::SharedLinkObjects() const
{
    return { globalSettings, tcpip, broadcaster, globalData };
}

// Fire and forget: the reply, if any, goes to onReply on the worker.
void VellmorinProcessor::StartUnitRequest (const std::string& path, std::function<void (const std::string&)> onReply)
{
    const bool started = workers.start ([path, client = tcpip, onReply = std::move (onReply)]
                                        {
                                            std::string reply;
                                            if (client->GetSite (path, true, reply) == 1 && onReply)
                                                onReply (reply);
                                        });
    if (! started)
        log (0, "Request Thread could not be started");
}

//==============================================================================
// Status fetch.

void VellmorinProcessor::StartStatusFetch()
{
    StartRecordWork ([] (SyncRecord& record, const LinkObjects& link)
                     {
                         FetchPortIfUnknown (record, link);
                         FetchStatus (record, *link.broadcaster, *link.tcpip, *link.globalData);
                     });
}

// A unit linked by another instance's offer or a menu choice has no port yet. A unit whose
// page names none is asked again every two seconds, not on every tick.
void VellmorinProcessor::FetchPortIfUnknown (SyncRecord& record, const LinkObjects& link)
{
    if (link.globalData->GetStatusPort() != 0)
        return;

    const auto now = juce::Time::getMillisecondCounter();
    if (record.lastPortRequest && now - *record.lastPortRequest < portRetryMs)
        return;

    record.lastPortRequest = now;
    link.globalData->SetStatusPort (UnitQueries::ReadDevicePort (*link.tcpip, loggerFor (link.constants->GetProductName())));
}

// One status datagram. Datagrams that stay away are counted (a datagram does not reset the
// count); after more than ten, one connection probe decides whether the unit is gone.
void VellmorinProcessor::FetchStatus (SyncRecord& record, Broadcast& broadcaster, TCPIP& tcpip, GlobalData& data)
{
    const auto text = broadcaster.ReceiveStatus();
    if (! text.empty())
        ParseStatusInto (record, data, text);
    else
        ++record.emptyStatusCount;

    if (record.emptyStatusCount <= emptyStatusesBeforeProbe)
        return;

    record.emptyStatusCount = 0;
    // A probe cut short by closing says nothing about the unit.
    if (tcpip.ProbeConnect() != 1 && ! data.GetPleaseExit())
        ReportLostUnit (record, data);
}

// The fetch runs on a worker thread, so the editor learns of it through GlobalData and
// switches its own view on the message thread.
void VellmorinProcessor::ReportLostUnit (SyncRecord& record, GlobalData& data)
{
    constexpr int stereoView = 4, noDeviceView = 5;
    if (record.editorOpen && data.GetViewMode() == stereoView)
    {
        data.SetViewMode (noDeviceView);
        data.SetShowNoDeviceView (true);
    }
    data.SetRepaintRequest (true);
    data.ClearDeviceFound();
    record.unitLost = true;
}

// The full upload's fallback when the unit sends no status: its status page holds the table.
void VellmorinProcessor::StartStatusPageFetch()
{
    StartRecordWork ([] (SyncRecord& record, const LinkObjects& link)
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

    StartRecordWork ([address = globalData->GetDeviceIp()] (SyncRecord&, const LinkObjects& link)
                     {
                         auto& data = *link.globalData;
                         link.tcpip->SetIP (address);

                         const auto logger = loggerFor (link.constants->GetProductName());
                         const auto serial = UnitQueries::ReadDeviceSerial (*link.tcpip, logger);
                         // A failed reading must not replace a good serial: the next session
                         // would reject the unit.
                         if (serial != UnitQueries::serialReadError || data.GetSerial().empty())
                             data.SetSerial (serial);

                         data.SetStatusPort (UnitQueries::ReadDevicePort (*link.tcpip, logger));
                     });
}

//==============================================================================
// A unit that was lost (a switch restarted, a cable moved) is linked again once it answers at
// its address with its name and serial; the session's values then go to it whole, since the
// host may have changed them while it was away.
void VellmorinProcessor::TryRelinkLostUnit()
{
    auto& record = *sync;
    if (! record.unitLost || globalData->GetDeviceFound())
        return;

    if (record.relinkFound)
    {
        record.relinkFound = false;
        record.unitLost = false;
        record.statusReceived = false;
        record.emptyStatusCount = 0;
        log (0, "Lost device answers again");
        stateLoaded = true;
        globalData->SetDeviceFound();
        return;
    }

    const auto now = juce::Time::getMillisecondCounter();
    if (record.lastRelinkTry && now - *record.lastRelinkTry < relinkRetryMs)
        return;

    record.lastRelinkTry = now;
    StartRecordWork ([] (SyncRecord& lost, const LinkObjects& link)
                     {
                         DeviceFinder check (link.constants, link.tcpip, nullptr, link.globalData);
                         lost.relinkFound = check.CheckUnitAtClientAddress() == 1;
                     });
}
