#pragma once

#include "PictureLayer.h"

#include "core/PanelGeometry.h"

// The program strip: the picture of the unit's current program, shrunk into the strip below
// the meter face. The editor holds one per program and shows the current one. Message thread
// only.
class Modi : public PictureLayer
{
public:
    // The rectangle it draws its picture into at GUI size 0.
    static constexpr int baseWidth = PanelGeometry::programStrip.w;
    static constexpr int baseHeight = PanelGeometry::programStrip.h;

    Modi() : PictureLayer (baseWidth, baseHeight) {}
};
