#pragma once

#include "core/theme/OstrelColorScheme.h"
#include "features/report/ReportGeometry.h"
#include "features/report/ReportMetrics.h"

#include <QList>
#include <QQuickPaintedItem>
#include <QtQmlIntegration>

namespace pelto::report {

// Draws the 24 hour bars of the report's day-bars card from the geometry the report computes;
// also answers the card's hover questions (the hour under x, where the tooltip goes), so the
// card and the bars use one rule. Repaints when the hours, the current or the hovered hour, the
// palette or the size change. UI thread (painted on the scene graph's render thread).
class DayBarPainter : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QList<pelto::report::HourData> hours READ hours WRITE setHours NOTIFY changed)
    Q_PROPERTY(pelto::theme::OstrelColorScheme colors READ colors WRITE setColors NOTIFY changed)
    Q_PROPERTY(int currentHour READ currentHour WRITE setCurrentHour NOTIFY changed)
    Q_PROPERTY(int hoveredHour READ hoveredHour WRITE setHoveredHour NOTIFY changed)
    // The first hour the agent recorded (see ReportMetrics); hours before it are never
    // off-screen.
    Q_PROPERTY(int trackedFromHour READ trackedFromHour WRITE setTrackedFromHour NOTIFY changed)
public:
    explicit DayBarPainter(QQuickItem *parent = nullptr);

    QList<HourData> hours() const { return m_hours; }
    void setHours(const QList<HourData> &hours);
    theme::OstrelColorScheme colors() const { return m_colors; }
    void setColors(const theme::OstrelColorScheme &colors);
    int currentHour() const { return m_currentHour; }
    void setCurrentHour(int hour);
    int hoveredHour() const { return m_hoveredHour; }
    void setHoveredHour(int hour);
    int trackedFromHour() const { return m_trackedFromHour; }
    void setTrackedFromHour(int hour);

    // The hour under x (0..23), -1 while the item has no width.
    Q_INVOKABLE int hourAt(qreal x) const;
    // The tooltip's left edge for a pointer at x, inside the item as far as its width allows.
    Q_INVOKABLE qreal tooltipLeft(qreal x) const;
    // The tooltip of an hour: its range ("11 AM – 12 PM") and its rows, by the same off-screen
    // rule as the bars.
    Q_INVOKABLE QString hourRangeLabel(int hour) const;
    Q_INVOKABLE QList<pelto::report::TooltipRow> tooltipRows(int hour) const;

    void paint(QPainter *painter) override;

signals:
    void changed();

private:
    QList<HourData> m_hours = QList<HourData>(24);
    theme::OstrelColorScheme m_colors;
    int m_currentHour = -1;
    int m_hoveredHour = -1;
    int m_trackedFromHour = 0;
};

} // namespace pelto::report
