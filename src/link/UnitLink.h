#pragma once

#include "InstanceTables.h"
#include "UnitQueries.h"

#include <string>

class GlobalData;
class TCPIP;

// Makes a unit the instance's linked unit: the one step that every way of linking takes. The
// ways differ only in their options, given side by side at the end of the class.
//
// In this order: the claim in the module's instance tables (an exclusive claim that fails ends
// the link and changes nothing); the address, into the client (which stores it in the "IP"
// file and the instance's own entry) and into GlobalData; the serial number; the status port;
// then what the window's view depends on: deviceFound before the end of the search is
// reported, since the editor picks its view from deviceFound the moment it sees the end.
//
// Any thread. Reading from the unit blocks, so the ways that read run on worker threads.
class UnitLink
{
public:
    enum class Claim
    {
        none,
        shared,     // the user's choice: holds also when another instance drives the unit
        exclusive   // the test and the claim in one step: fails while another instance drives it
    };

    enum class Address
    {
        clientAndShared,   // the client and GlobalData's device address
        clientOnly         // GlobalData's holds the chooser's answer already; a newer one may replace it meanwhile
    };

    enum class Serial
    {
        kept,
        readFromUnit   // a failed reading stores nothing and leaves the serial number to be read again
    };

    // Never kept: the port of the unit linked before would be listened on, and the new unit,
    // sending to its own, never heard.
    enum class Port
    {
        readFromUnit,   // 0 when the unit names none; the processor's status fetch asks again
        askedAfresh     // 0: the processor's status fetch reads it from the unit
    };

    // What the editor and the search's waiters learn.
    enum class Report
    {
        nothing,
        found,                 // deviceFound
        foundThenFinderDone,   // and then the end of the search (deviceFinderRunning off)
        foundThenSearchEnded   // and then also deviceSearchActive 0: the search thread is through
    };

    struct Options
    {
        Claim claim;
        Address address;
        Serial serial;
        Port port;
        Report report;
    };

    // The instance's objects. Its number in the module's tables makes the claims; an instance
    // without one (every number taken) shares no tables and claims nothing. The logger takes
    // the failures of the readings.
    UnitLink (GlobalData& data, TCPIP& tcpip, int instanceNumber = InstanceTables::noNumber,
              UnitQueries::Logger log = {});

    // False only when an exclusive claim failed: another instance drives the unit.
    bool Link (const std::string& address, const Options& options) const;

    // The ways of linking a unit.
    // The search of the master (or of the address entry) found the unit: it reads what it needs.
    static constexpr Options foundBySearch { Claim::none, Address::clientAndShared, Serial::readFromUnit,
                                             Port::readFromUnit, Report::foundThenSearchEnded };
    // The user's answer in a dialog of the search.
    static constexpr Options chosenInDialog { Claim::none, Address::clientAndShared, Serial::kept, Port::askedAfresh,
                                              Report::foundThenSearchEnded };
    // A slave takes a unit the master offered, or its stored unit, without asking.
    static constexpr Options offeredByMaster { Claim::exclusive, Address::clientAndShared, Serial::kept,
                                               Port::askedAfresh, Report::foundThenFinderDone };
    // A slave takes the unit the user chose of the master's offer.
    static constexpr Options chosenFromOffer { Claim::shared, Address::clientOnly, Serial::kept, Port::askedAfresh,
                                               Report::foundThenFinderDone };
    // The stored unit answers again (after a loss, or switched on late); no search runs.
    static constexpr Options answersAgain { Claim::exclusive, Address::clientAndShared, Serial::kept, Port::askedAfresh,
                                            Report::found };
    // A unit chosen in the menu or a chooser, on the worker that reads its serial and port.
    static constexpr Options chosenUnitRead { Claim::none, Address::clientOnly, Serial::readFromUnit,
                                              Port::readFromUnit, Report::nothing };

private:
    bool Claimed (const std::string& address, Claim claim) const;
    void TakeSerial (const std::string& serial) const;

    GlobalData& data;
    TCPIP& tcpip;
    const int instanceNumber;
    const UnitQueries::Logger log;
};
