#pragma once

// One number names a control everywhere: processor knob, host parameter (0 to 15),
// state tag "Knob<n>" (0 to 19), GlobalData slot (0 to 20) and entry of the send table.
enum KnobIndex : int
{
    KnobInputL = 0,
    KnobAttackL = 1,
    KnobMode = 2,
    KnobOutputL = 3,
    KnobThresholdL = 4,
    KnobReleaseL = 5,
    KnobSidechainL = 6,
    KnobMixL = 7,
    KnobMeterL = 8,
    KnobInputR = 9,
    KnobAttackR = 10,
    KnobOutputR = 11,
    KnobThresholdR = 12,
    KnobReleaseR = 13,
    KnobSidechainR = 14,
    KnobMixR = 15,
    KnobAutoGain = 16,
    KnobSwitch22 = 17,
    KnobModeR = 19,
    KnobClipLeds = 20,

    // Two slots carry two things, and code meaning the second uses the second name. Slot 8's
    // knob, shared slot and host parameter hold the left VU meter, while what the plug-in
    // exchanges with the unit under 8 (the unit's row, the send table, the values sent and
    // recalled) is the bypass. Slot 19's knob is the lower row's Mode, which mirrors 2, while
    // its shared slot holds the right VU meter.
    KnobBypass = KnobMeterL,
    KnobMeterR = KnobModeR
};

namespace KnobTable
{
constexpr int hostParameterCount = 16;   // indexes 0 to 15 are host parameters
constexpr int sharedSlotCount = 21;      // GlobalData's value table, 20 holds the clip bits
constexpr int processorKnobCount = 41;   // knob objects the processor always keeps
constexpr int statusMode = 11;           // the Mode that shows the unit's network page, not a meter face
}   // namespace KnobTable
