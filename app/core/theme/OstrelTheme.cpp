#include "OstrelTheme.h"

#include <algorithm>

namespace pelto::theme {

QFont OstrelTextStyle::font() const {
    // No family: every text uses the platform's default font.
    QFont f;
    f.setPixelSize(pixelSize);
    f.setWeight(QFont::Weight(weight));
    f.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    return f;
}

QVariantList OstrelGradient::colorList() const {
    QVariantList list;
    list.reserve(colors.size());
    for (QRgb argb : colors)
        list.append(QColor::fromRgba(argb));
    return list;
}

QColor OstrelGradient::colorAt(int index) const {
    if (index < 0 || index >= colors.size())
        return {};
    return QColor::fromRgba(colors.at(index));
}

double OstrelGradient::positionAt(int index) const {
    if (index < 0 || index >= positions.size())
        return 0.0;
    return positions.at(index);
}

namespace {

OstrelTextStyle style(QRgb color, int pixelSize, int weight, double letterSpacing) {
    OstrelTextStyle s;
    s.color = color;
    s.pixelSize = pixelSize;
    s.weight = weight;
    s.letterSpacing = letterSpacing;
    return s;
}

OstrelThemeData buildDarkTheme() {
    OstrelThemeData theme;
    const QRgb primaryText = 0xFFEAEAF0;
    theme.headlineLarge = style(primaryText, 34, QFont::Bold, -0.5);
    theme.headlineMedium = style(primaryText, 26, QFont::Bold, -0.5);
    theme.titleLarge = style(primaryText, 20, QFont::DemiBold, -0.3);
    theme.titleMedium = style(primaryText, 16, QFont::DemiBold, -0.3);
    theme.bodyLarge = style(primaryText, 16, QFont::Normal, 0.0);
    theme.bodyMedium = style(0xFFA8A8B3, 14, QFont::Normal, 0.0);
    theme.bodySmall = style(0xFF6B6B7A, 12, QFont::Normal, 0.0);
    theme.dialogTitle = style(primaryText, 17, QFont::DemiBold, 0.0);
    theme.dialogContent = style(0xFFA8A8B3, 15, QFont::Normal, 0.0);
    return theme;
}

} // namespace

const OstrelThemeData &ostrelDarkTheme() {
    static const OstrelThemeData theme = buildDarkTheme();
    return theme;
}

OstrelTextStyle ostrelSectionLabel(const OstrelColorScheme &colors) {
    return style(colors.textSecondary, 11, QFont::Bold, 1.2);
}

OstrelTextStyle ostrelAccentLabel(const OstrelColorScheme &colors) {
    return style(colors.orangeLight, 11, QFont::Bold, 2.0);
}

OstrelGradient backgroundGradient(const OstrelColorScheme &colors, bool isDark) {
    OstrelGradient g;
    if (isDark) {
        g.colors = {colors.gradientStart, colors.gradientMid, colors.gradientEnd,
                    lerpArgb(colors.gradientEnd, colors.orange, 0.22)};
        g.positions = {0.0, 0.4, 0.75, 1.0};
        g.start = QPointF(0, 0);
        g.end = QPointF(1, 1);
    } else {
        g.colors = {colors.gradientStart, colors.gradientMid, colors.gradientEnd};
        g.positions = {0.0, 0.5, 1.0};
        g.start = QPointF(0, 0);
        g.end = QPointF(0, 1);
    }
    return g;
}

OstrelColorsX::OstrelColorsX(QObject *parent)
    : QObject(parent) {}

OstrelGradient OstrelColorsX::bgGradient() const {
    return backgroundGradient(colors(), isDark());
}

QColor OstrelColorsX::withOpacity(const QColor &color, double opacity) const {
    QColor result = color;
    result.setAlphaF(float(std::clamp(opacity, 0.0, 1.0)));
    return result;
}

OstrelTheme::OstrelTheme(QObject *parent)
    : QObject(parent) {}

// --- page layout ---

double OstrelTheme::pageSidePadding(double windowWidth) const {
    if (windowWidth > 1400)
        return windowWidth * 0.12;
    if (windowWidth > 1100)
        return windowWidth * 0.08;
    return 52;
}

} // namespace pelto::theme
