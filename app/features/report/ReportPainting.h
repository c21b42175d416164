#pragma once

#include "core/theme/OstrelColorScheme.h"
#include "features/report/ReportGeometry.h"

#include <QColor>
#include <QFont>
#include <QPainterPath>
#include <QRectF>

class QPainter;

namespace pelto::report::painting {

// Shared drawing of the report painters' pieces. Any thread that owns the painter.

// A rectangle with its top corners rounded by `radius` (and the bottom ones too when `all`).
QPainterPath roundedTop(const QRectF &rect, double radius, bool all = false);
// `color` with its alpha set to `opacity` (its own alpha is replaced, not scaled).
QColor withOpacity(QColor color, double opacity);
QColor toneColor(PlacedLabel::Tone tone, const theme::OstrelColorScheme &colors);
// The font a label of pixel size `size` is drawn in, from the painter's font `base`: the next
// whole pixel size, which labelScale() brings to `size`.
QFont labelFont(QFont base, double size);
double labelScale(double size);
// How wide labels drawn over `base` are, for the geometry's label fitting.
geometry::TextWidth labelWidths(const QFont &base);
// Draws a label with its top at the label's y, anchored at its x.
void drawLabel(QPainter *painter, const PlacedLabel &label, const QColor &color);

} // namespace pelto::report::painting
