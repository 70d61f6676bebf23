#include "PluginCommunication.h"

#include "core/GlobalData.h"
#include "core/Log.h"
#include "core/ProductConstants.h"

#include <mutex>
#include <set>

namespace
{
constexpr int masterNumber = 1;
constexpr int highestInstanceNumber = 98;

struct InstanceRegistry
{
    std::mutex lock;
    std::set<int> liveNumbers;
};

InstanceRegistry& registry()
{
    static InstanceRegistry instance;
    return instance;
}

// The master's number when it is free, else the lowest number no live instance holds,
// so a live instance's number is never handed out twice.
int takeFreeNumber (std::set<int>& liveNumbers)
{
    for (int number = masterNumber; number <= highestInstanceNumber; ++number)
        if (liveNumbers.insert (number).second)
            return number;
    return 0;
}
} // namespace

PluginCommunication::PluginCommunication (std::shared_ptr<GlobalData> globalDataToUse, std::shared_ptr<TCPIP> client,
                                          std::shared_ptr<SafeAndLoad> files, std::shared_ptr<const ProductConstants> constants)
    : globalData (std::move (globalDataToUse)),
      tcpip (std::move (client)),
      safeAndLoad (std::move (files)),
      globalSettings (std::move (constants))
{
    instanceNumber = Register();
}

PluginCommunication::~PluginCommunication()
{
    auto& reg = registry();
    const std::lock_guard<std::mutex> guard (reg.lock);
    reg.liveNumbers.erase (instanceNumber);
}

int PluginCommunication::GetInstanceCount()
{
    auto& reg = registry();
    const std::lock_guard<std::mutex> guard (reg.lock);
    return (int) reg.liveNumbers.size();
}

int PluginCommunication::Register()
{
    int number = 0;
    {
        auto& reg = registry();
        const std::lock_guard<std::mutex> guard (reg.lock);
        number = takeFreeNumber (reg.liveNumbers);
    }

    const bool isMaster = number == masterNumber;
    globalData->SetIsMaster (isMaster);
    globalData->SetInstanceIpCount (number);
    if (! isMaster)
        globalData->UpdateSlaveNumber (number);

    const auto product = globalSettings->GetProductName();
    VELLMORIN_LOG (35, "Instance number " + juce::String (number), product);
    if (isMaster)
        VELLMORIN_LOG (35, "Me is master", product);
    return number;
}
