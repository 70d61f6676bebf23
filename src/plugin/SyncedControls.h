#pragma once

#include "link/UnitProtocol.h"

#include <array>

// What the synchronisation's files share about the controls they keep in step with the unit.
namespace SyncedControls
{
using namespace UnitProtocol;

// Control index to the unit's address.
constexpr std::array<int, 18> sendTable { KNOB_ADDR_INPUT,    KNOB_ADDR_ATTACK,   KNOB_ADDR_MODE,    KNOB_ADDR_OUTPUT,
                                          KNOB_ADDR_THRESH,   KNOB_ADDR_RELEASE,  KNOB_ADDR_SLC,     KNOB_ADDR_SMIX,
                                          KNOB_ADDR_BYPASS,   KNOB_ADDR_INPUT2,   KNOB_ADDR_ATTACK2, KNOB_ADDR_OUTPUT2,
                                          KNOB_ADDR_THRESH2,  KNOB_ADDR_RELEASE2, KNOB_ADDR_SLC2,    KNOB_ADDR_SMIX2,
                                          KNOB_ADDR_AUTOGAIN, KNOB_ADDR_SWITCH22 };

constexpr int syncedControls = 17;   // 0 to 16 are compared, uploaded and recalled
constexpr float autoGainOn = 255.0f;
}   // namespace SyncedControls
