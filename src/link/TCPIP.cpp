#include "TCPIP.h"

#include "core/GlobalData.h"
#include "core/SafeAndLoad.h"

// The client starts as the smallest piece that lets the processor run: it knows its
// address but does not talk to the network yet.
namespace
{
constexpr int socketFailure = -5;
}

TCPIP::TCPIP (std::shared_ptr<SafeAndLoad> safeAndLoadToUse, std::shared_ptr<GlobalData> globalDataToUse,
              std::shared_ptr<const ProductConstants> constants)
    : safeAndLoad (std::move (safeAndLoadToUse)),
      globalData (std::move (globalDataToUse)),
      globalSettings (std::move (constants))
{
}

void TCPIP::SetIP (const std::string& address)
{
    if (globalData->GetPleaseExit())
        return;
    safeAndLoad->SafeFiles (1, "IP", address);
    if (globalData->GetPleaseExit())
        return;
    globalData->SetInstanceDeviceIp (1, address);
}

std::string TCPIP::GetIP() const
{
    return globalData->GetInstanceDeviceIp (1);
}

int TCPIP::GetSite (const std::string&, bool, std::string& reply)
{
    reply.clear();
    return socketFailure;
}

int TCPIP::ProbeConnect()
{
    return 0;
}
