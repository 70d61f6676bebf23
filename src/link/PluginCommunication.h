#pragma once

#include <memory>

class GlobalData;
class ProductConstants;
class SafeAndLoad;
class TCPIP;

// Coordination of the plug-in instances in one host process. Each instance registers at
// construction: the first live one becomes the master (instance number 1) and searches the
// network; the others are slaves with numbers of their own. The tables are process-wide per
// loaded module (the plug-in's symbols are hidden, so the VST3 and VST2 modules in one host
// keep separate tables).
class PluginCommunication
{
public:
    PluginCommunication (std::shared_ptr<GlobalData> globalData, std::shared_ptr<TCPIP> tcpip,
                         std::shared_ptr<SafeAndLoad> safeAndLoad, std::shared_ptr<const ProductConstants> constants);
    ~PluginCommunication();

    int GetInstanceNumber() const noexcept { return instanceNumber; }

    // The number of live instances of this module in the process.
    static int GetInstanceCount();

private:
    int Register();

    std::shared_ptr<GlobalData> globalData;
    std::shared_ptr<TCPIP> tcpip;
    std::shared_ptr<SafeAndLoad> safeAndLoad;
    std::shared_ptr<const ProductConstants> globalSettings;
    int instanceNumber = 0;
};
