#pragma once

#include <memory>
#include <string>

class Broadcast;
class GlobalData;
class ProductConstants;
class TCPIP;

// The unit search: the stored address first, then the discovery broadcast, every answer in
// the order it arrived. A unit is only tried at its address (the client points at it) until
// it is linked: the stored address, in the "IP" file and in GlobalData, changes only with the
// link, so a search that ends in a question or in nothing keeps the stored unit for the
// instance to link when it answers, in this session and the next. One object per search,
// created, used once and deleted by the search thread that calls findDevice; every operation
// runs on that thread. The outcome is reported only through GlobalData (link fields, dialog
// requests, the end-of-search flags), because the starters ignore the result codes. The
// broadcaster may be null where only a stored address is checked.
class DeviceFinder
{
public:
    DeviceFinder (std::shared_ptr<const ProductConstants> constants, std::shared_ptr<TCPIP> tcpip,
                  std::shared_ptr<Broadcast> broadcaster, std::shared_ptr<GlobalData> globalData);

    // Returns once the search has ended: 1 linked or a dialog requested; -1 no unit answered,
    // the broadcast failed or the single answer is the wrong unit; -2 the single answer
    // refused the connection; -99 the instance is closing. deviceSearchActive is 0 and the
    // end is reported on every way out.
    int findDevice();

    // The steps, public so that each can be checked on its own.

    // The address of the "IP" file: 1 the right unit; -1 a unit, but not the right one (or
    // its "/dinfo" failed); -2 no connection; -3 empty address; -4 the file did not load.
    int LoadAndCheck();
    // Discovery and the check of every answer: 1 linked; 2 one answer with another serial;
    // 10 / 12 several answers, none right, without / with a stored serial; -1 the broadcast
    // failed or the single answer is wrong; -2 the single answer refused; -10 no answer.
    int BroadcastSearch();
    // The unit at the client's address, as the search checks it: 1 the right unit (name and
    // serial); 2 right name, other serial; -1 a unit, but not one of ours (or its "/dinfo"
    // failed); -2 no connection; -199 the instance is closing. Needs no broadcaster.
    int CheckUnitAtClientAddress();
    // Whether the unit at the client's address accepts a connection within three probes:
    // 1 yes, -1 no, -199 the instance is closing.
    int CheckSocketConnect();
    // The "/dinfo" check; answer (from 1) picks the wrongSerialNames entry answer - 1.
    // 1 right unit; 2 right name, other serial; -1 unusable reply or no name; -2 no reply.
    int CheckRightDevice (int answer);
    // The status port of the unit at the client's address, 0 when none can be read.
    int GetDevicePort();
    // The unit name of a "/dinfo" reply (empty when there is none), "Exit" when closing.
    std::string GetDName (const std::string& reply);
    // The serial number of the unit at the client's address, or "Error".
    std::string GetSerialFromDevice();

private:
    void log (int code, const std::string& message, int line) const;
    bool UsedByAnotherInstance (const std::string& address) const;

    std::shared_ptr<const ProductConstants> globalSettings;
    std::shared_ptr<TCPIP> tcpip;
    std::shared_ptr<Broadcast> broadcaster;
    std::shared_ptr<GlobalData> globalData;
};
