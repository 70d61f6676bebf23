// Forwards JUCE's VST 2.4 include to the GPL-licensed FST headers from Debian's fst-dev,
// with two structs laid out as JUCE and the hosts expect.
//
// FST declares VstSpeakerArrangement with a flexible array of speakers, while JUCE 7.0.5
// sizes its arrangement blocks as if eight speakers were inline (as the original SDK did):
// it allocates sizeof (VstSpeakerArrangement) + (n - 8) speakers and then writes up to
// eight of them, which runs past the block with FST's zero-sized array. Handing JUCE a
// layout-compatible struct with eight inline speakers keeps those writes in bounds; the
// wire layout (type, numChannels, then the speakers) is unchanged.
#pragma once

#define FST2VST 1
#define VstSpeakerArrangement VstSpeakerArrangementFlexible
#define VstPinProperties VstPinPropertiesWithoutReserve
#include <pluginterfaces/fst/fst.h>
#undef VstPinProperties
#undef VstSpeakerArrangement

typedef struct VstSpeakerArrangementInline8_
{
    int type;
    int numChannels;
    VstSpeakerProperties speakers[8];
} VstSpeakerArrangement;

// FST's pin properties end after the short label; the original layout reserves 48 more
// bytes there. JUCE writes one byte past the 8-byte short label (its terminating zero for
// "Output L"), and hosts pass blocks of the original size, so the reserve must be there.
typedef struct VstPinPropertiesWithReserve_
{
    char label[64];
    int flags;
    int arrangementType;
    char shortLabel[8];
    char future[48];
} VstPinProperties;

#ifdef __cplusplus
static_assert (sizeof (VstPinPropertiesWithoutReserve) == 64 + 2 * sizeof (int) + 8,
               "FST's pin properties changed: re-check the reserved tail");
static_assert (sizeof (VstSpeakerArrangementFlexible) == 2 * sizeof (int),
               "FST's arrangement header changed: re-check the inline layout");
static_assert (sizeof (VstSpeakerArrangement) == 2 * sizeof (int) + 8 * sizeof (VstSpeakerProperties),
               "the arrangement must hold eight inline speakers right after its header");
#endif
