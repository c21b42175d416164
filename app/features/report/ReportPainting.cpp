#include "features/report/ReportPainting.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>

namespace pelto::report::painting {

QPainterPath roundedTop(const QRectF &rect, double radius, bool all) {
    QPainterPath path;
    const double r = std::clamp(radius, 0.0, std::min(rect.width(), rect.height()) / 2);
    if (all) {
        path.addRoundedRect(rect, r, r);
        return path;
    }
    path.moveTo(rect.left(), rect.bottom());
    path.lineTo(rect.left(), rect.top() + r);
    path.quadTo(rect.left(), rect.top(), rect.left() + r, rect.top());
    path.lineTo(rect.right() - r, rect.top());
    path.quadTo(rect.right(), rect.top(), rect.right(), rect.top() + r);
    path.lineTo(rect.right(), rect.bottom());
    path.closeSubpath();
    return path;
}

QColor withOpacity(QColor color, double opacity) {
    color.setAlphaF(float(std::clamp(opacity, 0.0, 1.0)));
    return color;
}

QColor toneColor(PlacedLabel::Tone tone, const theme::OstrelColorScheme &colors) {
    switch (tone) {
    case PlacedLabel::Tone::Secondary:
        return colors.textSecondaryColor();
    case PlacedLabel::Tone::Success:
        return colors.successColor();
    case PlacedLabel::Tone::Orange:
        return QColor::fromRgba(0xFFE87A3E);
    case PlacedLabel::Tone::Muted:
        break;
    }
    return colors.textMutedColor();
}

QFont labelFont(QFont base, double size, const QPaintDevice *device) {
    // A pixel size is whole; a point size is not, and the device turns it back into the
    // fractional pixel size asked for.
    const int dpi = device ? device->logicalDpiY() : QFontMetricsF(base).fontDpi();
    base.setPointSizeF(std::max(0.5, size) * 72.0 / std::max(1, dpi));
    return base;
}

geometry::TextWidth labelWidths(const QFont &base, const QPaintDevice *device) {
    return [base, device](const QString &text, double size) {
        return QFontMetricsF(labelFont(base, size, device), device).horizontalAdvance(text);
    };
}

void drawLabel(QPainter *painter, const PlacedLabel &label, const QColor &color) {
    const QFont font = labelFont(painter->font(), label.size, painter->device());
    painter->setFont(font);
    const QFontMetricsF metrics(font, painter->device());
    const double width = metrics.horizontalAdvance(label.text);
    double left = label.x;
    if (label.anchor == PlacedLabel::Anchor::Center)
        left -= width / 2;
    else if (label.anchor == PlacedLabel::Anchor::End)
        left -= width;
    painter->setPen(withOpacity(color, label.opacity));
    painter->drawText(QPointF(left, label.y + metrics.ascent()), label.text);
}

} // namespace pelto::report::painting
