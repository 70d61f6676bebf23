/*
 * Sets up instance n's settings files in its numbered folder under the product folder, reads back
 * what they hold, and sifts the requests a simulated unit received. pathsTo keeps the matching
 * request paths in the order they arrived. pairsOf splits a "/knob?" path into address/value
 * pairs, which valueAt, originOf and fullUploadFrom read. sessionOf builds a state whose knobs
 * carry instance n's mark, so originOf can map an upload's Input L back to its sender.
 */
#include "HostedUnits.h"

#include "HostedState.h"
#include "TestEnvironment.h"

#include <algorithm>
#include <cmath>

juce::File HostedUnits::settingsFile (int instanceNumber, const char* name)
{
    return TestEnvironment::productFolder().getChildFile (juce::String (instanceNumber)).getChildFile (name);
}

void HostedUnits::storeAddress (int instanceNumber, const std::string& address)
{
    const auto file = settingsFile (instanceNumber, "IP.txt");
    // Creating the folder first lets a scenario store an address before any instance has run.
    file.getParentDirectory().createDirectory();
    file.replaceWithText (address);
}

void HostedUnits::storeSerial (int instanceNumber, const std::string& serial)
{
    const auto file = settingsFile (instanceNumber, "GuiSettings.txt");
    file.getParentDirectory().createDirectory();
    // The serial goes on the third line, where storedSerial looks for it.
    file.replaceWithText ("Size = 0.1;\r\nKnob Resolution = 0;\r\nSerial = " + juce::String (serial)
                          + ";\r\nFPS = 30;\r\nZeroPreset = 0;\r\nMonoMode = 0;\r\n");
}

std::string HostedUnits::storedAddress (int instanceNumber)
{
    return settingsFile (instanceNumber, "IP.txt").loadFileAsString().toStdString();
}

std::string HostedUnits::storedSerial (int instanceNumber)
{
    const auto lines =
        juce::StringArray::fromLines (settingsFile (instanceNumber, "GuiSettings.txt").loadFileAsString());
    // A missing file loads as an empty string, so it lands here too and gives an empty serial.
    if (lines.size() < 3)
        return {};

    const auto& line = lines[2];
    const juce::String key = "Serial = ";
    // "Serial = VM0000001;" gives "VM0000001".
    if (! line.startsWith (key) || ! line.endsWith (";"))
        return line.toStdString();
    return line.substring (key.length(), line.length() - 1).toStdString();
}

HostedUnits::Paths HostedUnits::pathsTo (const SimulatedUnit& unit, const std::string& prefix)
{
    Paths paths;
    // rfind at position 0 works as a starts-with test.
    for (const auto& request : unit.receivedRequests())
        if (request.path.rfind (prefix, 0) == 0)
            paths.push_back (request.path);
    return paths;
}

HostedUnits::Pairs HostedUnits::pairsOf (const std::string& knobPath)
{
    const std::string knob = "/knob?";
    Pairs pairs;
    if (knobPath.rfind (knob, 0) != 0)
        return pairs;
    // "/knob?2/511.5/3/102.3" gives (2, 511.5) and (3, 102.3); the i + 1 bound drops an odd
    // trailing token.
    const auto tokens = juce::StringArray::fromTokens (juce::String (knobPath.substr (knob.size())), "/", "");
    for (int i = 0; i + 1 < tokens.size(); i += 2)
        pairs.emplace_back (tokens[i].getIntValue(), tokens[i + 1].getDoubleValue());
    return pairs;
}

std::optional<double> HostedUnits::valueAt (const Pairs& pairs, int address)
{
    // When an address repeats, the first value wins.
    for (const auto& [at, value] : pairs)
        if (at == address)
            return value;
    return std::nullopt;
}

bool HostedUnits::isFullUpload (const std::string& knobPath)
{
    return pairsOf (knobPath).size() == fullUploadPairs;
}

int HostedUnits::fullUploadsTo (const SimulatedUnit& unit)
{
    const auto knobs = pathsTo (unit, "/knob?");
    return (int) std::count_if (knobs.begin(), knobs.end(), isFullUpload);
}

float HostedUnits::sessionValueOf (int instance)
{
    return 0.1f * (float) instance;
}

float HostedUnits::hostValueOf (int instance)
{
    // The extra 0.05 keeps the two marks apart: for instance 2 they scale to 204.6 and 255.75, far
    // beyond originOf's 0.01 tolerance.
    return 0.1f * (float) instance + 0.05f;
}

// Every knob that is a host value holds the instance's mark, so the state is complete and
// plausible enough for a full upload.
juce::MemoryBlock HostedUnits::sessionOf (int instance)
{
    juce::String children;
    // Index 2 holds the program, and 8 and 16 to 19 stay 0, so 14 knobs carry the mark.
    for (int index = 0; index < 20; ++index)
    {
        juce::String value = "0";
        if (index == 2)
            value = juce::String (sessionProgram);   // the Mode
        else if (index < 16 && index != 8)
            value = juce::String (sessionValueOf (instance));
        children << "<Knob" << index << ">" << value << "</Knob" << index << ">";
    }
    return HostedState::chunkWith (children + "<AutoGain>0</AutoGain><DualMono>0</DualMono>");
}

int HostedUnits::originOf (const Pairs& pairs)
{
    const auto input = valueAt (pairs, inputAddress);
    // Without an Input L the loop never runs; otherwise both marks of each instance are checked.
    for (int instance = 1; input.has_value() && instance <= 3; ++instance)
        for (const float mark : { sessionValueOf (instance), hostValueOf (instance) })
            if (std::abs (*input - (double) mark * unitRange) < 0.01)
                return instance;
    return 0;
}

bool HostedUnits::fullUploadFrom (const SimulatedUnit& unit, int instance)
{
    // Partial requests are passed over; the first full upload with the instance's mark is enough.
    for (const auto& path : pathsTo (unit, "/knob?"))
        if (const auto pairs = pairsOf (path); pairs.size() == fullUploadPairs && originOf (pairs) == instance)
            return true;
    return false;
}
