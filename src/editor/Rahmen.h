#pragma once

#include "PictureLayer.h"

// A full-size picture layer of the panel: the front plate behind everything, or the frame
// overlay in front of the meter, stretched over the whole component, so the picture follows
// the bounds whatever the GUI size. Message thread only.
class Rahmen : public PictureLayer
{
public:
    Rahmen() = default;
};
