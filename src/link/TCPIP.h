#pragma once

#include <memory>
#include <string>

class GlobalData;
class ProductConstants;
class SafeAndLoad;

// HTTP/1.1 client to the linked unit (TCP port 80) and its connection probe.
// Result codes: 1 success, 0 or negative numbers for failures.
class TCPIP
{
public:
    TCPIP (std::shared_ptr<SafeAndLoad> safeAndLoad, std::shared_ptr<GlobalData> globalData,
           std::shared_ptr<const ProductConstants> constants);

    // Makes the address the linked unit's: the "IP" file, instance entry 1, then the client.
    void SetIP (const std::string& address);
    std::string GetIP() const;

    // GET <path>; on success (1) the caller's reply holds the received bytes.
    int GetSite (const std::string& path, bool singleRead, std::string& reply);

    // 1 when the unit accepts a connection on port 80 within five seconds, else 0 or below.
    int ProbeConnect();

private:
    std::shared_ptr<SafeAndLoad> safeAndLoad;
    std::shared_ptr<GlobalData> globalData;
    std::shared_ptr<const ProductConstants> globalSettings;
};
