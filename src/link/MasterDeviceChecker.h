#pragma once

#include <memory>

class Broadcast;
class GlobalData;
class TCPIP;

// The master instance's periodic re-discovery of the units on the network.
class MasterDeviceChecker
{
public:
    MasterDeviceChecker (std::shared_ptr<GlobalData> globalData, std::shared_ptr<TCPIP> tcpip,
                         std::shared_ptr<Broadcast> broadcaster);

    void CheckNow();

    // Polls until no re-discovery runs, or until the deadline passes.
    void WaitUntilCheckDone (int timeoutMs);

private:
    std::shared_ptr<GlobalData> globalData;
    std::shared_ptr<TCPIP> tcpip;
    std::shared_ptr<Broadcast> broadcaster;
};
