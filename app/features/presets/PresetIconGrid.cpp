#include "features/presets/PresetIconGrid.h"

#include <algorithm>

namespace pelto::presets {

PresetIconGrid PresetIconGrid::forApps(qsizetype appCount) {
    PresetIconGrid grid;
    grid.shown = int(std::clamp<qsizetype>(appCount, 0, kMaxShown));
    const bool dense = grid.shown > 4;
    grid.columns = dense ? 3 : 2;
    grid.rows = (grid.shown + grid.columns - 1) / grid.columns;
    grid.iconSide = dense ? 18 : 22;
    grid.gap = dense ? 4 : 6;
    return grid;
}

} // namespace pelto::presets
