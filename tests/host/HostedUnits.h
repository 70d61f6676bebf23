#pragma once

#include "sim/SimulatedUnit.h"

#include <juce_core/juce_core.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

// What scenarios with instances of the built binaries and simulated units read and arrange
// around them: an instance's own settings files, the requests a unit received, and a session
// that marks which instance sent a "/knob?" request. Used by the tests and the benchmarks, so
// nothing here depends on GoogleTest.
namespace HostedUnits
{
using Paths = std::vector<std::string>;
using Pairs = std::vector<std::pair<int, double>>;

// The unit's own addresses of the controls the scenarios watch.
constexpr int inputAddress = 2, outputAddress = 3, meterFaceAddress = 6, modeAddress = 10, attackRAddress = 15;
constexpr int unitRange = 1023;          // every control of a simulated unit starts at 0 to 1023
constexpr size_t fullUploadPairs = 17;   // a restored session goes out as one "/knob?" with all of them
constexpr int sessionProgram = 3;        // the program of a marked session

// A file in instance n's settings folder ("IP.txt", "GuiSettings.txt").
juce::File settingsFile (int instanceNumber, const char* name);
void storeAddress (int instanceNumber, const std::string& address);
// The serial number an instance keeps of the unit it linked last.
void storeSerial (int instanceNumber, const std::string& serial);
std::string storedAddress (int instanceNumber);
// The serial number instance n keeps, as its "GuiSettings" file holds it on its third line
// ("Serial = ...;"): empty without a file or a number, the whole line when it has another form.
std::string storedSerial (int instanceNumber);

// The paths of the requests the unit received that start with the prefix, in order.
Paths pathsTo (const SimulatedUnit& unit, const std::string& prefix);

// The address/value pairs of a "/knob?" path; none for any other path.
Pairs pairsOf (const std::string& knobPath);
std::optional<double> valueAt (const Pairs& pairs, int address);
bool isFullUpload (const std::string& knobPath);
// How many sessions went to the unit whole.
int fullUploadsTo (const SimulatedUnit& unit);

// Instance n's session holds 0.1 n on its knobs and a host value it is given later
// 0.1 n + 0.05, so the Input L of a "/knob?" request tells which instance sent it.
float sessionValueOf (int instance);
float hostValueOf (int instance);
juce::MemoryBlock sessionOf (int instance);   // complete stereo session, program 3
// 0 when the request carries no Input L of instances 1 to 3.
int originOf (const Pairs& pairs);
bool fullUploadFrom (const SimulatedUnit& unit, int instance);
}   // namespace HostedUnits
