#pragma once

#include <memory>

class Broadcast;
class GlobalData;
class ProductConstants;
class TCPIP;

// The unit search: the stored address first, then the discovery broadcast. Runs on the
// thread that calls findDevice and reports only through GlobalData.
class DeviceFinder
{
public:
    DeviceFinder (std::shared_ptr<const ProductConstants> constants, std::shared_ptr<TCPIP> tcpip,
                  std::shared_ptr<Broadcast> broadcaster, std::shared_ptr<GlobalData> globalData);

    // Returns once the search has ended: linked, a dialog requested, or failed.
    int findDevice();

private:
    std::shared_ptr<const ProductConstants> globalSettings;
    std::shared_ptr<TCPIP> tcpip;
    std::shared_ptr<Broadcast> broadcaster;
    std::shared_ptr<GlobalData> globalData;
};
