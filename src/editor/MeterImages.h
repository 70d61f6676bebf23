#pragma once

#include "PictureLayer.h"

#include "core/PanelGeometry.h"

// A meter face: the scale behind the VU needle, one per meter page of the unit. The editor
// holds one per page and shows the current one. Message thread only.
class MeterImages : public PictureLayer
{
public:
    // The rectangle it draws its picture into at GUI size 0.
    static constexpr int baseWidth = PanelGeometry::face.w;
    static constexpr int baseHeight = PanelGeometry::face.h;

    MeterImages() : PictureLayer (baseWidth, baseHeight) {}
};
