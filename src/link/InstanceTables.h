#pragma once

#include <array>
#include <mutex>
#include <set>
#include <string>
#include <vector>

// The tables through which the plug-in instances of one loaded module see each other: the
// live instance numbers, the mailbox (one message and its sender per instance), the units the
// master offers each slave, the addresses the slaves reported and the master's device list.
// One set per module: the plug-in's symbols are hidden, so the VST3 and the VST2 module in
// one host keep separate tables. Every operation takes the one lock, so a slot is tested and
// written in one step and readers get copies. Any thread.
class InstanceTables
{
public:
    static constexpr int tableSize = 99;
    static constexpr int masterNumber = 1;   // messages for the master go to its entry
    static constexpr int highestNumber = tableSize - 1;
    static constexpr int noNumber = 0;

    // What the master offers one slave: addresses and the names beside them, from index 1.
    struct Offer
    {
        std::vector<std::string> sharedIps, sharedSerials;
        int sharedIpCount() const noexcept { return (int) sharedIps.size(); }
    };

    struct Message
    {
        int code = 0, sender = 0;
        std::string selectedIp;   // the address a slave reports with its MsgIpSelected
    };

    // This module's tables; never destroyed, so a late worker thread can still use them.
    static InstanceTables& forThisModule();

    // The lowest number that no live instance holds (so instances created in a row get 1, 2,
    // 3...), or noNumber when all are taken. The first live instance finds the tables reset.
    int TakeNumber();
    // The number becomes free; its entry, offer and report are cleared. The last instance to
    // go resets the tables.
    void ReleaseNumber (int number);
    // Moves a live instance to the master's number when no live instance holds it; false
    // when a master lives (or the number is not live). The instance keeps its unit's claim,
    // and its old number stays taken (its settings folder) until ReleaseFolder.
    bool TakeOverMasterNumber (int number);
    void ReleaseFolder (int number);
    bool IsLive (int number) const;
    int CountLive() const;

    static bool IsEntry (int index) noexcept { return index >= masterNumber && index <= highestNumber; }

    // The code waiting in an entry: 0 for none, -1 outside the entries 1 to 98.
    int GetCode (int entry) const;
    Message GetMessage (int entry) const;

    // Writes the message into the entry only when it is free and both the sender and the
    // receiver live: the test and the write are one step, so no waiting message is ever
    // replaced, and none waits where nobody reads.
    bool Post (int to, const Message& message);
    // The reply and the end of the handled message in one step: posts into the receiver's
    // free entry and clears the own one; false, changing nothing, while the receiver's entry
    // is busy. A receiver that is gone gets nothing, and the own entry is cleared. An offer
    // given goes to the receiver with its message.
    bool Reply (int ownEntry, int to, int code, const Offer* offer = nullptr);
    // Replaces the message in the own entry (the master's note to itself).
    void Replace (int ownEntry, int code);
    void Clear (int entry);

    Offer GetOffer (int receiver) const;
    void ClearOfferedIps (int receiver);

    // The units the instances drive, by instance number (entry 1: the master's own).
    void SetReportedIp (int number, const std::string& ip);

    // Records the unit a live instance drives. An exclusive claim fails, changing nothing,
    // while another live instance drives that unit: the test and the record are one step, so
    // two instances never take one unit without the user's say. A shared claim is the user's
    // choice and always holds.
    enum class Claim
    {
        exclusive,
        shared
    };
    bool ClaimUnit (int number, const std::string& ip, Claim claim);
    bool IsClaimedByAnother (int number, const std::string& ip) const;

    // The unit a slave stored in its last session, held for it from its creation until it has
    // tried that unit: the slaves' registrations race to the master, so another slave may ask
    // for free units first, and must not be given this one. It binds only offers of free units
    // and links of units not stored; a live instance's link ends its reservation.
    void ReserveStoredUnit (int number, const std::string& ip);
    void EndReservation (int number);
    bool IsReservedByAnother (int number, const std::string& ip) const;
    std::array<std::string, tableSize> GetReportedIps() const;

    void SetDeviceList (const std::vector<std::string>& addresses);
    std::vector<std::string> GetDeviceList() const;

    // Back to the state of a freshly loaded module, the live numbers included (tests).
    void ResetForTests();

private:
    InstanceTables() = default;
    void clearLocked (int entry);
    void forgetLocked (int number);
    void resetLocked();
    bool claimedByAnotherLocked (int number, const std::string& ip) const;
    // Whether a live instance other than number holds the address in that table.
    bool heldByAnotherLocked (const std::array<std::string, tableSize>& held, int number, const std::string& ip) const;

    mutable std::mutex lock;
    std::set<int> liveNumbers;
    std::array<int, tableSize> mailbox {};
    std::array<int, tableSize> sender {};
    std::array<std::string, tableSize> selectedIps;
    std::array<Offer, tableSize> offers;
    std::array<std::string, tableSize> reportedIps;
    std::array<std::string, tableSize> reservedIps;
    std::vector<std::string> sharedDeviceList;
    std::set<int> heldFolders;   // old numbers of slaves that took over as master
};
