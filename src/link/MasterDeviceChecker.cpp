#include "MasterDeviceChecker.h"

#include "core/GlobalData.h"

#include <juce_core/juce_core.h>

MasterDeviceChecker::MasterDeviceChecker (std::shared_ptr<GlobalData> globalDataToUse, std::shared_ptr<TCPIP> client,
                                          std::shared_ptr<Broadcast> broadcast)
    : globalData (std::move (globalDataToUse)), tcpip (std::move (client)), broadcaster (std::move (broadcast))
{
}

void MasterDeviceChecker::CheckNow()
{
    // The re-discovery comes with the discovery broadcast; until then there is nothing to check.
    globalData->SetDeviceCheckDone (true);
}

void MasterDeviceChecker::WaitUntilCheckDone (int timeoutMs)
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (! globalData->GetDeviceCheckDone() && juce::Time::getMillisecondCounter() < deadline)
        juce::Thread::sleep (10);
}
