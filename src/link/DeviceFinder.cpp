/*
 * Searches for the instance's unit. findDevice first tries the address loaded from the stored
 * files, and only when that fails and the host is not closing does it run the discovery broadcast
 * and check each answer. Every candidate goes through the same two steps: CheckSocketConnect sees
 * whether the address accepts a connection, and CheckRightDevice matches the "/dinfo" reply
 * against the product's short name and the stored serial. Results reach the rest of the plug-in
 * through GlobalData flags and, on success, through UnitLink, which links the address the client
 * was left pointing at.
 */
#include "DeviceFinder.h"

#include "Broadcast.h"
#include "TCPIP.h"
#include "UnitLink.h"
#include "UnitProtocol.h"
#include "UnitQueries.h"

#include "core/GlobalData.h"
#include "core/Log.h"
#include "core/ProductConstants.h"
#include "core/SafeAndLoad.h"

namespace
{
constexpr const char* finderLogSource = "DeviceFinder";
constexpr int probesPerCheck = 3;
// Returned by GetDName in place of a name once the host is closing.
const std::string quitName = "Exit";
}   // namespace

DeviceFinder::DeviceFinder (std::shared_ptr<const ProductConstants> constants, std::shared_ptr<TCPIP> client,
                            std::shared_ptr<Broadcast> broadcast, std::shared_ptr<GlobalData> globalDataToUse)
    : globalSettings (std::move (constants)),
      tcpip (std::move (client)),
      broadcaster (std::move (broadcast)),
      globalData (std::move (globalDataToUse))
{
}

void DeviceFinder::log (int code, const std::string& message, int line) const
{
    writeLog (code, juce::String::fromUTF8 (message.c_str()), finderLogSource, line, globalSettings->GetProductName());
}

//==============================================================================
int DeviceFinder::findDevice()
{
    // Marks the search as running; MasterDeviceChecker's check waits while this is non-zero. Every
    // way out that does not link clears it at the end.
    globalData->SetDeviceSearchActive (1);

    int result = -1;
    bool link = false;

    const int stored = LoadAndCheck();
    log (stored, "CheckAndLoad Result", __LINE__);

    if (stored > 0)
    {
        log (35, "Device gefunden ", __LINE__);
        globalData->SetDeviceCheckDone (true);
        link = true;
    }
    else if (globalData->GetPleaseExit())
    {
        // A closing host must not wait for a discovery whose answers nobody would check.
        result = -99;
    }
    else
    {
        // Maps the discovery codes to findDevice's own. 2, 10 and 12 become 1 with the matching
        // alert requested, -10 (no answer) becomes -1, and other codes such as -1 or -2 pass
        // through unchanged. For example, three answers with none right and a serial stored give
        // 12, so the other-devices alert is set and 1 is returned.
        switch (const int found = BroadcastSearch())
        {
            case 1:
                log (35, " Mit Broadcast Device gefunden ", __LINE__);
                link = true;
                break;
            case 2:
                globalData->SetShowOtherDeviceAlert (true);
                result = 1;
                break;
            case 10:
                globalData->SetShowChooseDeviceAlert (true);
                result = 1;
                break;
            case 12:
                globalData->SetShowOtherDevicesAlert (true);
                result = 1;
                break;
            case -10: result = -1; break;
            default: result = found; break;
        }
    }

    // A question about other units leaves the instance waiting for its own stored unit.
    if (! link && result == 1)
        globalData->SetAskedAboutOtherUnits (true);

    // The client points at the unit that passed. The link reports the end of the search last,
    // as every other way out does.
    if (link)
    {
        // __LINE__ expands where the lambda is written, so every message UnitLink logs through it
        // carries this line.
        const auto logger = [this] (int code, const std::string& message) { log (code, message, __LINE__); };
        // The link goes to the address the last successful check left in the client, with no
        // instance number given.
        UnitLink (*globalData, *tcpip, InstanceTables::noNumber, logger).Link (tcpip->GetIP(), UnitLink::foundBySearch);
        return 1;
    }

    globalData->SetDeviceFinderDone();
    globalData->SetDeviceSearchActive (0);
    return result;
}

//==============================================================================
int DeviceFinder::LoadAndCheck()
{
    SafeAndLoad files (globalData.get(), globalSettings.get());
    // Any load result other than 1 ends the check before an address is read.
    if (files.LoadFiles() != 1)
        return -4;

    const auto address = globalData->GetDeviceIp();
    if (address.empty())
        return -3;

    // Points the client at the stored address; every probe and request that follows goes there.
    tcpip->UseAddress (address);
    if (CheckSocketConnect() <= 0)
        return -2;

    // With answer 1, a wrong serial's unit name lands in wrongSerialNames entry 0.
    const int check = CheckRightDevice (1);
    if (check == 1)
        return 1;
    // A right name with another serial (2) is not logged but still returns -1, so findDevice goes
    // on to the broadcast.
    if (check != 2)
        log (121, "Could load a ip and a device is answering but has not the right device name or serien number",
             __LINE__);
    return -1;
}

int DeviceFinder::CheckUnitAtClientAddress()
{
    // CheckSocketConnect fails only with -1 or -199; -199 passes through so a closing host can be
    // told apart, and -1 becomes -2.
    if (const int connected = CheckSocketConnect(); connected <= 0)
        return connected == -199 ? -199 : -2;
    return CheckRightDevice (1);
}

int DeviceFinder::BroadcastSearch()
{
    // A failed broadcast ends the search with -1 before any answer is read.
    if (broadcaster->BroadcastToAllInterfaces() <= 0)
        return -1;

    const int answers = broadcaster->GetAnswerCount();

    // A single answer is judged on its own. A refused connection gives -2. A unit with the right
    // name that another instance drives, or that has another serial, raises the other-device
    // alert.
    if (answers == 1)
    {
        const auto address = broadcaster->GetLastAnswerIp();
        tcpip->UseAddress (address);

        if (CheckSocketConnect() <= 0)
            return -2;

        const int check = CheckRightDevice (1);
        // The check for another instance matters only for a fully right unit; it keeps two
        // instances from taking one unit without asking.
        if (check == 1 && ! UsedByAnotherInstance (address))
            return 1;
        if (check == 1 || check == 2)
        {
            globalData->SetShowOtherDeviceAlert (true);
            return 2;
        }
        // Covers -1 and -2 from CheckRightDevice: either no usable reply, or not one of this
        // product's units.
        return -1;
    }

    if (answers < 1)
        return -10;

    // Answers are numbered from 1 and tried in turn. The first right unit that no other instance
    // uses wins and leaves the client at its address. Addresses that refuse are skipped instead of
    // ending the search.
    for (int i = 1; i <= answers; ++i)
    {
        tcpip->UseAddress (broadcaster->GetAnswerIp (i));
        if (CheckSocketConnect() <= 0)
            continue;

        const int check = CheckRightDevice (i);
        if (check == 1 && ! UsedByAnotherInstance (tcpip->GetIP()))
            return 1;
        // Only units with the right name but another serial get their name into the device list at
        // index i, beside the wrong serial's entry i - 1.
        if (check == 2)
            globalData->SetDeviceListName (i, broadcaster->GetAnswerName (i));
    }

    // No unit matched: 10 when no serial is stored, 12 when one is; findDevice turns both into a
    // dialog request.
    return globalData->GetSerial().empty() ? 10 : 12;
}

// Another instance's unit is never linked without asking: its track's settings would be
// written onto it. The master knows the units the others reported (entries from 2).
bool DeviceFinder::UsedByAnotherInstance (const std::string& address) const
{
    for (int i = GlobalData::firstListIndex + 1; i <= GlobalData::lastListIndex; ++i)
        if (globalData->GetInstanceDeviceIp (i) == address)
            return true;
    return false;
}

int DeviceFinder::CheckSocketConnect()
{
    for (int probe = 0; probe < probesPerCheck; ++probe)
    {
        // Checked before every probe, so a closing host waits for one probe at most.
        if (globalData->GetPleaseExit())
        {
            log (0, "DeviceFinderForceQuit1", __LINE__);
            return -199;
        }
        // Only a connected result counts; any other probe result leads to another try.
        if (tcpip->ProbeConnect() == TCPIP::ProbeResult::connected)
            return 1;
    }
    return -1;
}

int DeviceFinder::CheckRightDevice (int answer)
{
    std::string reply;
    // Any result other than received counts as no reply (-2), however the request failed.
    if (tcpip->GetSite ("/dinfo", true, reply) != TCPIP::SiteResult::received)
        return -2;

    const bool bad = UnitProtocol::HasError404 (reply);
    // A reply can be both a 404 and too short; both are logged, and either one makes the result
    // -1.
    const bool tooShort = reply.size() < UnitProtocol::shortestDinfoReply;
    if (bad || tooShort)
    {
        // Only to tell a dead unit from a confused one in the log.
        const auto probe = std::to_string ((int) tcpip->ProbeConnect());
        if (bad)
            log (101, "Error in CheckRightDevice, find 404", __LINE__);
        if (tooShort)
            log (101,
                 "Error in CheckRightDevice, length is " + std::to_string (reply.size()) + " returned = " + reply + " "
                     + probe,
                 __LINE__);
        return -1;
    }

    // With no stored serial, a name match gives 1 and a miss gives -1. With a serial stored, a
    // missing name is still -1, and only a named reply that lacks the serial reaches the
    // wrong-serial entry.
    const bool hasName = reply.find (globalSettings->GetShortName()) != std::string::npos;
    const auto serial = globalData->GetSerial();
    if (serial.empty() || ! hasName)
        return hasName ? 1 : -1;

    if (reply.find (serial) != std::string::npos)
        return 1;

    // Answer 1 writes entry 0 and answer 3 writes entry 2, so the entries follow the broadcast
    // answers counted from 1.
    globalData->SetWrongSerialName (answer - 1, GetDName (reply));
    return 2;
}

int DeviceFinder::GetDevicePort()
{
    // The lambda sends UnitQueries' messages to this finder's log, tagged with the product name.
    return UnitQueries::ReadDevicePort (*tcpip, [this] (int code, const std::string& message)
                                        { log (code, message, __LINE__); });
}

std::string DeviceFinder::GetDName (const std::string& reply)
{
    // Checked both before and after the read, so a close that happens during the read also yields
    // quitName instead of a name.
    if (globalData->GetPleaseExit())
    {
        log (0, "DeviceFinderForceQuit2", __LINE__);
        return quitName;
    }

    auto name = UnitProtocol::ReadDeviceName (reply).value_or (std::string());

    if (globalData->GetPleaseExit())
    {
        log (0, "DeviceFinderForceQuit3", __LINE__);
        return quitName;
    }
    return name;
}

std::string DeviceFinder::GetSerialFromDevice()
{
    return UnitQueries::ReadDeviceSerial (*tcpip, [this] (int code, const std::string& message)
                                          { log (code, message, __LINE__); });
}
