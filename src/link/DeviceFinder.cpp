#include "DeviceFinder.h"

#include "core/GlobalData.h"

namespace
{
constexpr int noDeviceFound = -1;
constexpr int forcedStop = -99;
}

DeviceFinder::DeviceFinder (std::shared_ptr<const ProductConstants> constants, std::shared_ptr<TCPIP> client,
                            std::shared_ptr<Broadcast> broadcast, std::shared_ptr<GlobalData> globalDataToUse)
    : globalSettings (std::move (constants)),
      tcpip (std::move (client)),
      broadcaster (std::move (broadcast)),
      globalData (std::move (globalDataToUse))
{
}

int DeviceFinder::findDevice()
{
    // The search itself comes with the network client; until then it ends without a unit.
    return globalData->GetPleaseExit() ? forcedStop : noDeviceFound;
}
