// Forwards JUCE's VST 2.4 include to the GPL-licensed FST headers from Debian's fst-dev.
// Everything lives in aeffectx.h, so that both includes give one consistent set of types.
#pragma once
#include "aeffectx.h"
