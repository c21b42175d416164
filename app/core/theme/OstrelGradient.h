#pragma once

#include <QColor>
#include <QList>
#include <QMetaType>
#include <QPointF>
#include <QVariantList>
#include <QtQmlIntegration>

namespace pelto::theme {

// A linear gradient as data QML can draw (OstrelGradientBackground, or a Shape's
// LinearGradient): colours at stops along the line from start to end, both given as fractions of
// the filled item's width and height ((0,0) top-left, (1,1) bottom-right).
struct OstrelGradient {
    Q_GADGET
    QML_VALUE_TYPE(ostrelGradient)
    Q_PROPERTY(QVariantList colors READ colorList CONSTANT)
    Q_PROPERTY(QList<double> positions READ positionList CONSTANT)
    Q_PROPERTY(double startX READ startX CONSTANT)
    Q_PROPERTY(double startY READ startY CONSTANT)
    Q_PROPERTY(double endX READ endX CONSTANT)
    Q_PROPERTY(double endY READ endY CONSTANT)
    Q_PROPERTY(int count READ count CONSTANT)
public:
    QList<QRgb> colors;
    QList<double> positions;
    QPointF start;
    QPointF end;

    bool operator==(const OstrelGradient &other) const = default;

    int count() const { return int(colors.size()); }
    QVariantList colorList() const;
    QList<double> positionList() const { return positions; }
    double startX() const { return start.x(); }
    double startY() const { return start.y(); }
    double endX() const { return end.x(); }
    double endY() const { return end.y(); }
    Q_INVOKABLE QColor colorAt(int index) const;
    Q_INVOKABLE double positionAt(int index) const;
};

} // namespace pelto::theme

Q_DECLARE_METATYPE(pelto::theme::OstrelGradient)
