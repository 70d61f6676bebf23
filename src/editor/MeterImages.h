#pragma once

#include "PictureLayer.h"

// A meter face: the scale behind the VU needle, one per meter page of the unit. The editor
// holds one per page and shows the current one. Message thread only.
class MeterImages : public PictureLayer
{
public:
    // The rectangle it draws its picture into at GUI size 0.
    static constexpr int baseWidth = 154;
    static constexpr int baseHeight = 89;

    MeterImages() : PictureLayer (baseWidth, baseHeight) {}
};
