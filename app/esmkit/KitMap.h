// esmkit map: the exterior world of a load order as a picture, one square block of
// pixels per cell, north up, with the cells the plugins change marked and a legend.
// The colours the map uses are fixed so that a reader of the picture (and the tests)
// can tell them apart.
#pragma once
#include <cstdint>

#include "app/esmkit/KitPicture.h"

// The map's north-west corner lies this many pixels from the picture's; the legend
// stands to its right.
constexpr int32_t KIT_MAP_MARGIN = 8;
// A cell with neither land nor (in the region colouring) a region.
constexpr CKitColor KIT_MAP_NO_LAND{72, 72, 76};
// The page around the map and under the legend.
constexpr CKitColor KIT_MAP_PAGE{28, 28, 32};
// A cell that two or more plugins change: its outline and hatch.
constexpr CKitColor KIT_MAP_CONFLICT{230, 30, 30};

// The colour of the plugin at `index` among the plugins (the files that are no
// masters) in load order: distinct ones first, then further hues; never the conflict
// red.
CKitColor KitMapPluginColor(int32_t index);
