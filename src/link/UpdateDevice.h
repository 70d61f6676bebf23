#pragma once

#include <atomic>

// Placeholder for a firmware update of the unit: nothing creates it yet. Both operations do
// nothing and report success. An owner sets the stop request before freeing the object, so
// an update that is one day under way can end first.
class UpdateDevice
{
public:
    UpdateDevice() = default;
    virtual ~UpdateDevice() = default;

    UpdateDevice (const UpdateDevice&) = delete;
    UpdateDevice& operator= (const UpdateDevice&) = delete;

    virtual int CheckFirmware();
    virtual int UpdateFirmware();

    std::atomic<bool> stopRequest { false };
};
