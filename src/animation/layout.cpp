#include "animation/layout.h"

namespace ondelis {

// C++ integer division truncates toward zero, which is what the layout wants
// for client heights below the caption band: (10 - 20) / 4 is -2, not -3.
ScreenLayout computeLayout(std::int32_t clientWidth, std::int32_t clientHeight) {
    ScreenLayout layout;
    layout.clientWidth = clientWidth;
    layout.clientHeight = clientHeight;
    layout.unitX = clientWidth / 6;
    layout.unitY = (clientHeight - captionBandHeight) / 4;
    layout.mapCenterX = layout.unitX;
    layout.mapCenterY = layout.unitY + captionBandHeight;
    layout.sectionCenterX = 4 * layout.unitX;
    layout.sectionCenterY = layout.unitY + captionBandHeight;
    layout.focusCenterX[0] = layout.unitX;
    layout.focusCenterX[1] = 3 * layout.unitX;
    layout.focusCenterX[2] = 5 * layout.unitX;
    layout.focusCenterY = 3 * layout.unitY + captionBandHeight;
    layout.halfWidth = layout.unitX - 1;
    layout.sectionHalfWidth = 2 * layout.unitX - 1;
    layout.halfHeight = layout.unitY - 1;
    return layout;
}

std::int64_t ticksPerTerm(const ScreenLayout& layout) {
    return 8 * static_cast<std::int64_t>(layout.halfHeight) +
           2 * static_cast<std::int64_t>(layout.sectionHalfWidth);
}

}  // namespace ondelis
