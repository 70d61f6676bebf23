/*
 * Keeps the shared tables through which the plug-in instances of one module number themselves,
 * find each other and pass messages. Each public member that touches state takes the one mutex,
 * and the *Locked helpers expect it to be held already, so compound steps such as test-and-post
 * run as one. Numbers are handed out from 1 up and recorded in liveNumbers. The per-number arrays
 * are indexed directly by instance number, which IsEntry bounds to 1–98; they are cleared when a
 * number goes and wiped when no instance is left.
 */
#include "InstanceTables.h"

#include <algorithm>

namespace
{
using Guard = std::lock_guard<std::mutex>;
}   // namespace

InstanceTables& InstanceTables::forThisModule()
{
    // Allocated once and never deleted, so it is still usable during static destruction;
    // initialising a function-local static is thread-safe since C++11.
    static auto* tables = new InstanceTables();
    return *tables;
}

int InstanceTables::TakeNumber()
{
    const Guard guard (lock);
    // Reset when the first number is taken, so nothing from an earlier group of instances
    // survives; resetLocked leaves liveNumbers alone.
    if (liveNumbers.empty())
        resetLocked();

    // The lowest free number wins and held folders are skipped: with 1 and 2 live and 3 held, the
    // next instance gets 4. insert fails for a live number, so the test and the take happen in one
    // call.
    for (int number = masterNumber; number <= highestNumber; ++number)
        if (heldFolders.count (number) == 0 && liveNumbers.insert (number).second)
            return number;
    // Every number from 1 to 98 is live or held.
    return noNumber;
}

void InstanceTables::ReleaseNumber (int number)
{
    const Guard guard (lock);
    // An unknown or already released number changes nothing.
    if (liveNumbers.erase (number) == 0)
        return;

    forgetLocked (number);
    if (liveNumbers.empty())
        resetLocked();
}

bool InstanceTables::TakeOverMasterNumber (int number)
{
    const Guard guard (lock);
    if (liveNumbers.count (masterNumber) != 0 || liveNumbers.erase (number) == 0)
        return false;

    liveNumbers.insert (masterNumber);
    // The new master goes on with its unit and its settings folder: the unit stays claimed,
    // and no newcomer gets the number whose folder it still uses.
    const auto claimed = reportedIps[(size_t) number];
    // The claim was copied before forgetLocked clears it, and is then written under the master's
    // number.
    forgetLocked (number);
    reportedIps[(size_t) masterNumber] = claimed;
    // Only ReleaseFolder or a full reset frees this number; ReleaseNumber does not touch
    // heldFolders.
    heldFolders.insert (number);
    return true;
}

void InstanceTables::ReleaseFolder (int number)
{
    const Guard guard (lock);
    heldFolders.erase (number);
}

bool InstanceTables::IsLive (int number) const
{
    const Guard guard (lock);
    return liveNumbers.count (number) != 0;
}

int InstanceTables::CountLive() const
{
    const Guard guard (lock);
    return (int) liveNumbers.size();
}

int InstanceTables::GetCode (int entry) const
{
    // IsEntry is static and needs no lock, so a bad index returns -1 without locking.
    if (! IsEntry (entry))
        return -1;
    const Guard guard (lock);
    return mailbox[(size_t) entry];
}

InstanceTables::Message InstanceTables::GetMessage (int entry) const
{
    if (! IsEntry (entry))
        return { -1, 0, {} };
    const Guard guard (lock);
    return { mailbox[(size_t) entry], sender[(size_t) entry], selectedIps[(size_t) entry] };
}

bool InstanceTables::Post (int to, const Message& message)
{
    if (! IsEntry (to))
        return false;
    const Guard guard (lock);
    // A mailbox value of 0 means free; both sender and receiver must be live, so a message from a
    // released number is refused.
    if (mailbox[(size_t) to] != 0 || liveNumbers.count (message.sender) == 0 || liveNumbers.count (to) == 0)
        return false;

    mailbox[(size_t) to] = message.code;
    sender[(size_t) to] = message.sender;
    selectedIps[(size_t) to] = message.selectedIp;
    return true;
}

bool InstanceTables::Reply (int ownEntry, int to, int code, const Offer* offer)
{
    if (! IsEntry (ownEntry) || ! IsEntry (to))
        return false;
    const Guard guard (lock);
    // A receiver that is gone is skipped, but the own entry is still cleared and true is returned,
    // so the caller does not retry.
    if (liveNumbers.count (to) != 0)
    {
        if (mailbox[(size_t) to] != 0)
            return false;

        mailbox[(size_t) to] = code;
        sender[(size_t) to] = ownEntry;
        // A reply carries no address, so any address left from an earlier message is cleared.
        selectedIps[(size_t) to].clear();
        if (offer != nullptr)
            offers[(size_t) to] = *offer;
    }
    clearLocked (ownEntry);
    return true;
}

void InstanceTables::Replace (int ownEntry, int code)
{
    if (! IsEntry (ownEntry))
        return;
    const Guard guard (lock);
    // Unlike Post, this overwrites whatever is waiting and needs no live check; the sender
    // recorded is the entry itself.
    mailbox[(size_t) ownEntry] = code;
    sender[(size_t) ownEntry] = ownEntry;
    selectedIps[(size_t) ownEntry].clear();
}

void InstanceTables::Clear (int entry)
{
    if (! IsEntry (entry))
        return;
    const Guard guard (lock);
    clearLocked (entry);
}

InstanceTables::Offer InstanceTables::GetOffer (int receiver) const
{
    if (! IsEntry (receiver))
        return {};
    const Guard guard (lock);
    return offers[(size_t) receiver];
}

void InstanceTables::ClearOfferedIps (int receiver)
{
    if (! IsEntry (receiver))
        return;
    const Guard guard (lock);
    auto& ips = offers[(size_t) receiver].sharedIps;
    // The addresses are blanked but the vector keeps its size, so sharedIpCount stays the same and
    // sharedSerials is untouched.
    std::fill (ips.begin(), ips.end(), std::string());
}

void InstanceTables::SetReportedIp (int number, const std::string& ip)
{
    if (! IsEntry (number))
        return;
    const Guard guard (lock);
    // Reports from numbers that are not live are ignored, so a released number gets no stale
    // address.
    if (liveNumbers.count (number) != 0)
        reportedIps[(size_t) number] = ip;
}

bool InstanceTables::ClaimUnit (int number, const std::string& ip, Claim claim)
{
    if (! IsEntry (number) || ip.empty())
        return false;
    const Guard guard (lock);
    // A shared claim skips the test; both kinds record the address and end the number's
    // reservation.
    if (liveNumbers.count (number) == 0 || (claim == Claim::exclusive && claimedByAnotherLocked (number, ip)))
        return false;
    reportedIps[(size_t) number] = ip;
    reservedIps[(size_t) number].clear();
    return true;
}

void InstanceTables::ReserveStoredUnit (int number, const std::string& ip)
{
    if (! IsEntry (number))
        return;
    const Guard guard (lock);
    if (liveNumbers.count (number) != 0)
        reservedIps[(size_t) number] = ip;
}

void InstanceTables::EndReservation (int number)
{
    if (! IsEntry (number))
        return;
    const Guard guard (lock);
    reservedIps[(size_t) number].clear();
}

bool InstanceTables::IsReservedByAnother (int number, const std::string& ip) const
{
    const Guard guard (lock);
    // An empty address never counts as reserved, so cleared reservations never match.
    return ! ip.empty() && heldByAnotherLocked (reservedIps, number, ip);
}

bool InstanceTables::IsClaimedByAnother (int number, const std::string& ip) const
{
    const Guard guard (lock);
    return claimedByAnotherLocked (number, ip);
}

bool InstanceTables::claimedByAnotherLocked (int number, const std::string& ip) const
{
    return heldByAnotherLocked (reportedIps, number, ip);
}

bool InstanceTables::heldByAnotherLocked (const std::array<std::string, tableSize>& held, int number,
                                          const std::string& ip) const
{
    // Only live numbers are compared, so entries left by released numbers never count.
    for (const int other : liveNumbers)
        if (other != number && held[(size_t) other] == ip)
            return true;
    return false;
}

std::array<std::string, InstanceTables::tableSize> InstanceTables::GetReportedIps() const
{
    const Guard guard (lock);
    // Returned by value: a snapshot taken under the lock.
    return reportedIps;
}

void InstanceTables::SetDeviceList (const std::vector<std::string>& addresses)
{
    const Guard guard (lock);
    sharedDeviceList = addresses;
}

std::vector<std::string> InstanceTables::GetDeviceList() const
{
    const Guard guard (lock);
    return sharedDeviceList;
}

void InstanceTables::ResetForTests()
{
    const Guard guard (lock);
    liveNumbers.clear();
    // liveNumbers must be cleared here, since resetLocked leaves it alone.
    resetLocked();
}

void InstanceTables::clearLocked (int entry)
{
    mailbox[(size_t) entry] = 0;
    sender[(size_t) entry] = 0;
    selectedIps[(size_t) entry].clear();
}

// Nothing addressed to or reported by a number outlives its holder, so a later holder of
// the number starts clean.
void InstanceTables::forgetLocked (int number)
{
    clearLocked (number);
    offers[(size_t) number] = {};
    reportedIps[(size_t) number].clear();
    reservedIps[(size_t) number].clear();
}

void InstanceTables::resetLocked()
{
    // Leaves liveNumbers alone; callers run this when no number is live or clear the set first.
    mailbox.fill (0);
    sender.fill (0);
    selectedIps.fill ({});
    offers.fill ({});
    reportedIps.fill ({});
    reservedIps.fill ({});
    sharedDeviceList.clear();
    heldFolders.clear();
}
