#include "OstrelColorScheme.h"

#include <algorithm>
#include <cmath>

namespace pelto::theme {

namespace {

int lerpChannel(int from, int to, double t) {
    return std::clamp(int(std::lround(from + (to - from) * t)), 0, 255);
}

} // namespace

QRgb lerpArgb(QRgb from, QRgb to, double t) {
    t = std::clamp(t, 0.0, 1.0);
    return qRgba(lerpChannel(qRed(from), qRed(to), t), lerpChannel(qGreen(from), qGreen(to), t),
                 lerpChannel(qBlue(from), qBlue(to), t), lerpChannel(qAlpha(from), qAlpha(to), t));
}

const std::array<QRgb OstrelColorScheme::*, OstrelColorScheme::kSlotCount> &
OstrelColorScheme::slotMembers() {
    using S = OstrelColorScheme;
    static const std::array<QRgb S::*, kSlotCount> table = {
        &S::background,  &S::surface,     &S::card,          &S::glassFill,   &S::gradientStart,
        &S::gradientMid, &S::gradientEnd, &S::accent,        &S::accentLight, &S::secondary,
        &S::tertiary,    &S::textPrimary, &S::textSecondary, &S::textMuted,   &S::danger,
        &S::success,     &S::warning,     &S::border,        &S::divider,     &S::scrim,
        &S::violet,      &S::violetLight, &S::orange,        &S::orangeLight, &S::glassTint,
    };
    return table;
}

OstrelColorScheme OstrelColorScheme::lerp(const OstrelColorScheme *other, double t) const {
    if (!other)
        return *this;
    OstrelColorScheme result;
    for (QRgb OstrelColorScheme::*slot : slotMembers())
        result.*slot = lerpArgb(this->*slot, other->*slot, t);
    return result;
}

OstrelColorScheme OstrelColorScheme::lerp(const QVariant &other, double t) const {
    if (other.metaType() != QMetaType::fromType<OstrelColorScheme>())
        return *this;
    const OstrelColorScheme scheme = other.value<OstrelColorScheme>();
    return lerp(&scheme, t);
}

} // namespace pelto::theme
