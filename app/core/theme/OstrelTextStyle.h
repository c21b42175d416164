#pragma once

#include <QColor>
#include <QFont>
#include <QMetaType>
#include <QtQmlIntegration>

namespace pelto::theme {

// A text style of the theme: colour, pixel size, weight and letter spacing, in the platform's
// default font family. QML writes `font: OstrelTheme.titleLarge.font;
// color: OstrelTheme.titleLarge.color`.
struct OstrelTextStyle {
    Q_GADGET
    QML_VALUE_TYPE(ostrelTextStyle)
    Q_PROPERTY(QColor color READ colorValue CONSTANT)
    Q_PROPERTY(int pixelSize READ pixelSizeValue CONSTANT)
    Q_PROPERTY(int weight READ weightValue CONSTANT)
    Q_PROPERTY(double letterSpacing READ letterSpacingValue CONSTANT)
    Q_PROPERTY(QFont font READ font CONSTANT)
public:
    QRgb color = 0xFFEAEAF0;
    int pixelSize = 14;
    // QFont::Weight values: 400 regular, 600 semibold, 700 bold.
    int weight = QFont::Normal;
    // In pixels, added between letters (negative tightens).
    double letterSpacing = 0.0;

    bool operator==(const OstrelTextStyle &other) const = default;

    QColor colorValue() const { return QColor::fromRgba(color); }
    int pixelSizeValue() const { return pixelSize; }
    int weightValue() const { return weight; }
    double letterSpacingValue() const { return letterSpacing; }
    QFont font() const;
};

} // namespace pelto::theme

Q_DECLARE_METATYPE(pelto::theme::OstrelTextStyle)
