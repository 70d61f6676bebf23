#pragma once

#include "core/GlobalData.h"

#include <functional>
#include <string>

class TCPIP;

// The two questions asked of a unit when it is linked, shared by the unit search and the
// processor: its status port ("/info") and its serial number ("/dinfo"). A failed or short
// reply is probed and logged (code 101) through the caller's logger.
namespace UnitQueries
{
using Logger = std::function<void (int code, const std::string& message)>;

inline const std::string& serialReadError = GlobalData::failedSerialReading;

// The UDP status port, 0 when none can be read (or it lies outside 1 to 65535).
int ReadDevicePort (TCPIP& tcpip, const Logger& log);

// The serial number, or serialReadError when the reply is unusable or holds none.
std::string ReadDeviceSerial (TCPIP& tcpip, const Logger& log);
}   // namespace UnitQueries
