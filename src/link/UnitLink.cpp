#include "UnitLink.h"

#include "TCPIP.h"

#include "core/GlobalData.h"

UnitLink::UnitLink (GlobalData& globalData, TCPIP& client, int number, UnitQueries::Logger logger)
    : data (globalData),
      tcpip (client),
      instanceNumber (number),
      log (logger ? std::move (logger) : [] (int, const std::string&) {})
{
}

bool UnitLink::Link (const std::string& address, const Options& options) const
{
    if (! Claimed (address, options.claim))
        return false;

    const bool sameUnit = tcpip.GetIP() == address;
    tcpip.SetIP (address);
    if (options.address == Address::clientAndShared)
        data.SetDeviceIp (address);

    if (options.serial == Serial::readFromUnit)
        TakeSerial (UnitQueries::ReadDeviceSerial (tcpip, log));
    else if (! sameUnit)
        data.SetSerialUnread (false);   // an unread serial number was another unit's

    data.SetStatusPort (options.port == Port::readFromUnit ? UnitQueries::ReadDevicePort (tcpip, log) : 0);

    if (options.report == Report::nothing)
        return true;
    // A linked unit settles whatever the instance was asked about other units.
    data.SetAskedAboutOtherUnits (false);
    data.SetDeviceFound();
    if (options.report == Report::foundThenFinderDone || options.report == Report::foundThenSearchEnded)
        data.SetDeviceFinderDone();
    if (options.report == Report::foundThenSearchEnded)
        data.SetDeviceSearchActive (0);
    return true;
}

// A shared claim is the user's word and stands whatever the tables say.
bool UnitLink::Claimed (const std::string& address, Claim claim) const
{
    if (claim == Claim::none || instanceNumber == InstanceTables::noNumber)
        return true;

    const auto kind = claim == Claim::exclusive ? InstanceTables::Claim::exclusive : InstanceTables::Claim::shared;
    const bool recorded = InstanceTables::forThisModule().ClaimUnit (instanceNumber, address, kind);
    return recorded || claim == Claim::shared;
}

// A failed reading (a unit busy, a close cutting it short) is no serial number: stored, it would
// make the instance refuse its own unit in every later session. What is known stays, and the
// processor asks the linked unit again.
void UnitLink::TakeSerial (const std::string& serial) const
{
    if (serial != UnitQueries::serialReadError)
        data.SetSerial (serial);   // which also ends any wait for it
    else if (! data.GetPleaseExit())
        data.SetSerialUnread (true);
}
