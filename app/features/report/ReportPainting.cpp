#include "features/report/ReportPainting.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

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

QFont labelFont(QFont base, double size) {
    base.setPixelSize(std::max(1, int(std::ceil(size))));
    return base;
}

double labelScale(double size) {
    return size > 0 ? size / std::max(1.0, std::ceil(size)) : 1.0;
}

geometry::TextWidth labelWidths(const QFont &base) {
    return [base](const QString &text, double size) {
        return QFontMetricsF(labelFont(base, size)).horizontalAdvance(text) * labelScale(size);
    };
}

void drawLabel(QPainter *painter, const PlacedLabel &label, const QColor &color) {
    const QFont font = labelFont(painter->font(), label.size);
    const QFontMetricsF metrics(font);
    const double scale = labelScale(label.size);
    const double width = metrics.horizontalAdvance(label.text) * scale;
    double left = label.x;
    if (label.anchor == PlacedLabel::Anchor::Center)
        left -= width / 2;
    else if (label.anchor == PlacedLabel::Anchor::End)
        left -= width;
    // Fonts come in whole pixel sizes (the glyphs snap to them), so a label of 8.5 is drawn at
    // 9 and scaled to 8.5.
    painter->save();
    painter->translate(left, label.y);
    painter->scale(scale, scale);
    painter->setFont(font);
    painter->setPen(withOpacity(color, label.opacity));
    painter->drawText(QPointF(0, metrics.ascent()), label.text);
    painter->restore();
}

} // namespace pelto::report::painting
