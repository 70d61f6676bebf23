#pragma once

// What the plug-in window shows. The window sets it and keeps it in GlobalData, where the
// processor reads it: the panel's views take the host's values onto their knobs themselves,
// and only a window showing the stereo view is switched to the no-device view when the unit
// is lost.
enum ViewMode : int
{
    ViewStart = 1,
    ViewLoading = 2,
    ViewStereo = 4,
    ViewNoDevice = 5,
    ViewPresets = 30,
    ViewDualMono = 80
};
