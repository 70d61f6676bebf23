#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

// A Vellmorin unit of our own for the tests: real HTTP/1.1 on TCP port 80 of its address,
// discovery answers on UDP 4029 and status datagrams to the port its "/info" page names.
// Several can run at once, each on its own 192.0.2.x address (192.0.2.10 to .49 exist on
// the loopback interface inside the private test network). Start one only inside that
// network. Thread-safe: tests may read and change it while its threads serve the plug-in.
// Pages: "/info", "/dinfo", "/knob?...", "/balance" and "/balance?..." (accepted, changes
// nothing); any other path gets a 404 page holding "Error 404". Every reply is one complete
// HTTP/1.1 response with Connection: close, after which the unit closes the connection.
// The addresses the tests give their simulated units, for tests with one unit and with several.
inline const std::string unitAddress = "192.0.2.10";
inline const std::string unitA = "192.0.2.10", unitB = "192.0.2.11", unitC = "192.0.2.12", unitD = "192.0.2.13";

class SimulatedUnit
{
public:
    static constexpr int addressCount = 23;   // control addresses 0 to 22

    struct Identity
    {
        std::string address = "192.0.2.10";
        std::string name = "VELMOR 01";      // "dname" and the discovery answer's name
        std::string serial = "VM00000001";   // ten characters
        std::string mac = "02:00:5E:00:02:0A";
        int statusPort = 4100;   // "port" of its "/info" page; 0 leaves the key out

        static Identity at (const std::string& address, const std::string& unitName = "VELMOR 01")
        {
            Identity identity;
            identity.address = address;
            identity.name = unitName;
            return identity;
        }
    };

    enum class Fault
    {
        none,
        silent,         // reads and records the request, then holds the connection open without a byte until stop()
        slow,           // answers after slowReplyMs (2000 unless set)
        refusing,       // nothing listens on port 80 (a connect is refused); may be switched on and off while running
        closingEarly,   // reads and records the request, then closes cleanly (FIN) without a byte
        garbage,        // answers (HTTP and status datagrams) with 300 bytes that follow no layout
        oversizedDatagrams   // discovery answers (600 bytes) and status datagrams (2100 bytes) longer than the
                             // plug-in accepts; the valid text comes first, padded with spaces
    };

    struct Control
    {
        int value = 0, maximum = 1023, minimum = 0, fourth = 0, moved = 0;
    };

    // One request as the unit received it.
    struct Request
    {
        std::string raw;                                     // request line and headers, exactly as received
        std::string path;                                    // e.g. "/knob?10/3"
        std::chrono::steady_clock::time_point received {};   // when its head was complete
    };

    explicit SimulatedUnit (Identity identity);
    ~SimulatedUnit();

    // Binds its sockets and starts serving; false (with the reason in lastError) when an
    // address or port cannot be bound.
    bool start();
    void stop();
    std::string lastError() const;

    const Identity& identity() const noexcept;

    void setFault (Fault fault);
    // A fault of one page alone: requests to exactly this path get it from the fromRequest-th
    // on (counting from 1 since this call), for count requests (0: every later one); earlier
    // ones, and every other path, are served as the unit's own fault says. For the faults of
    // HTTP replies (silent, slow, closingEarly, garbage); one path at a time.
    void setPathFault (const std::string& path, Fault fault, int fromRequest = 1, int count = 0);
    void clearPathFault();
    void setSlowReplyMs (int milliseconds);
    void setAnswersDiscovery (bool answers);   // false: stays quiet on UDP 4029
    void setDiscoveryAnswerText (const std::string& textOrEmptyForDefault);

    // The controls, by the unit's address (0 to 22); every one starts at {0, 1023, 0, 0, 0}.
    // "/knob?" requests change their values: the first value may carry a fraction (cut off),
    // later ones must be integers (parsing stops at the first that is not); values are
    // clamped to minimum..maximum; addresses outside 0..22 are ignored.
    Control control (int address) const;
    void setControl (int address, Control control);
    void setMovedByHand (int address, bool moved);
    void setComp (float first, float second);
    void setClipBits (int bits);
    void setBalance (float balance);

    // Status datagrams: sent from the unit's address every intervalMs, the first at once, to
    // the plug-in's address (the given one, else the client of the last HTTP request; none
    // while neither is known) on the status port. 0 stops them.
    void setStatusInterval (int intervalMs);
    void setStatusTarget (const std::string& address);

    // The status text in the unit's layout ({"knobs":[[...]],"comp":[...],"clip":n,"port": p}).
    std::string statusText() const;

    std::vector<Request> receivedRequests() const;
    int discoveryRequestsReceived() const;   // exact "Ciao Mac ist hier" datagrams only
    int statusDatagramsSent() const;
    void clearReceived();   // requests and the discovery count

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};
