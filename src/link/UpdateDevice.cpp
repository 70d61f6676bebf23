/*
 * Both operations are stubs that return 1 and touch nothing.
 */
#include "UpdateDevice.h"

int UpdateDevice::CheckFirmware()
{
    return 1;
}

int UpdateDevice::UpdateFirmware()
{
    return 1;
}
