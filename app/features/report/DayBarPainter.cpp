#include "features/report/DayBarPainter.h"

#include "features/report/ReportGeometry.h"
#include "features/report/ReportPainting.h"

#include <QLinearGradient>
#include <QPainter>

namespace pelto::report {

using namespace painting;

DayBarPainter::DayBarPainter(QQuickItem *parent)
    : QQuickPaintedItem(parent) {
    setAntialiasing(true);
    connect(this, &DayBarPainter::changed, this, [this] { update(); });
}

void DayBarPainter::setHours(const QList<HourData> &hours) {
    if (hours == m_hours)
        return;
    m_hours = hours;
    emit changed();
}

void DayBarPainter::setColors(const theme::OstrelColorScheme &colors) {
    if (colors == m_colors)
        return;
    m_colors = colors;
    emit changed();
}

void DayBarPainter::setCurrentHour(int hour) {
    if (hour == m_currentHour)
        return;
    m_currentHour = hour;
    emit changed();
}

void DayBarPainter::setHoveredHour(int hour) {
    if (hour == m_hoveredHour)
        return;
    m_hoveredHour = hour;
    emit changed();
}

void DayBarPainter::setTrackedFromHour(int hour) {
    if (hour == m_trackedFromHour)
        return;
    m_trackedFromHour = hour;
    emit changed();
}

int DayBarPainter::hourAt(qreal x) const {
    return geometry::hourAt(x, width());
}

qreal DayBarPainter::tooltipLeft(qreal x) const {
    return geometry::tooltipLeft(x, width());
}

QString DayBarPainter::hourRangeLabel(int hour) const {
    return geometry::hourRangeLabel(hour);
}

QList<TooltipRow> DayBarPainter::tooltipRows(int hour) const {
    if (hour < 0 || hour >= m_hours.size())
        return {};
    return geometry::tooltipRows(m_hours[hour], hour, m_currentHour, m_trackedFromHour);
}

void DayBarPainter::paint(QPainter *painter) {
    const DayBarGeometry g = geometry::dayBars(m_hours, width(), height(), m_currentHour,
                                               m_hoveredHour, m_trackedFromHour);
    const QColor accent = m_colors.accentColor();
    const QColor orange = QColor::fromRgba(0xFFE87A3E);
    painter->setRenderHint(QPainter::Antialiasing);
    for (const DayBar &bar : g.bars) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(withOpacity(m_colors.borderColor(), bar.backgroundOpacity));
        painter->drawPath(roundedTop(bar.background, 4));
        if (bar.hoverOutline) {
            painter->setBrush(Qt::NoBrush);
            painter->setPen(QPen(withOpacity(accent, 0.5), 1.5));
            painter->drawPath(roundedTop(*bar.hoverOutline, 5));
            painter->setPen(Qt::NoPen);
        }
        if (bar.currentMarker) {
            painter->setBrush(withOpacity(accent, 0.35));
            painter->drawRect(*bar.currentMarker);
        }
        if (bar.offScreen) {
            QLinearGradient fill(bar.offScreen->topLeft(), bar.offScreen->bottomLeft());
            fill.setColorAt(0, QColor::fromRgba(0xFF34D399));
            fill.setColorAt(1, QColor::fromRgba(0xFF059669));
            painter->setBrush(fill);
            painter->drawPath(roundedTop(*bar.offScreen, 4, true));
        }
        if (bar.fragmented) {
            QLinearGradient fill(bar.fragmented->topLeft(), bar.fragmented->bottomLeft());
            fill.setColorAt(0, orange);
            fill.setColorAt(1, withOpacity(orange, 0.7));
            painter->setBrush(fill);
            if (bar.fragmentedRoundTop)
                painter->drawPath(roundedTop(*bar.fragmented, 4));
            else
                painter->drawRect(*bar.fragmented);
        }
        if (bar.focus) {
            // The gradient spans the segment without its overlap into the fragmented part.
            const double top = bar.focus->top();
            const double depth = bar.fragmented ? bar.focus->height() - 1 : bar.focus->height();
            QLinearGradient fill(QPointF(0, top), QPointF(0, top + depth));
            fill.setColorAt(0, accent);
            fill.setColorAt(1, withOpacity(accent, 0.75));
            painter->setBrush(fill);
            painter->drawPath(roundedTop(*bar.focus, 4));
        }
    }
    for (const PlacedLabel &label : g.labels)
        drawLabel(painter, label, m_colors.textMutedColor());
}

} // namespace pelto::report
