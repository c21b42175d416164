#include "features/report/SessionGraphPainter.h"

#include "features/report/ReportGeometry.h"
#include "features/report/ReportPainting.h"

#include <QPainter>
#include <QPainterPath>

namespace pelto::report {

using namespace painting;

SessionGraphPainter::SessionGraphPainter(QQuickItem *parent)
    : QQuickPaintedItem(parent) {
    setAntialiasing(true);
    connect(this, &SessionGraphPainter::changed, this, [this] { update(); });
}

void SessionGraphPainter::setSession(const ReportSession &session) {
    if (session == m_session)
        return;
    m_session = session;
    emit changed();
}

void SessionGraphPainter::setColors(const theme::OstrelColorScheme &colors) {
    if (colors == m_colors)
        return;
    m_colors = colors;
    emit changed();
}

void SessionGraphPainter::paint(QPainter *painter) {
    const SessionGraphGeometry g =
        geometry::sessionGraph(m_session, width(), labelWidths(painter->font()));
    if (g.empty)
        return;
    painter->setRenderHint(QPainter::Antialiasing);
    QPen baseline(withOpacity(m_colors.textMutedColor(), 0.28), 1.2);
    baseline.setCapStyle(Qt::RoundCap);
    painter->setPen(baseline);
    painter->drawLine(g.baselineFrom, g.baselineTo);

    QPainterPath path;
    for (const PathElement &e : g.path) {
        switch (e.kind) {
        case PathElement::Kind::Move:
            path.moveTo(e.points[0]);
            break;
        case PathElement::Kind::Line:
            path.lineTo(e.points[0]);
            break;
        case PathElement::Kind::Cubic:
            path.cubicTo(e.points[0], e.points[1], e.points[2]);
            break;
        }
    }
    QPen line(withOpacity(m_colors.accentColor(), 0.8), 1.9);
    line.setCapStyle(Qt::RoundCap);
    line.setJoinStyle(Qt::RoundJoin);
    painter->setPen(line);
    painter->setBrush(Qt::NoBrush);
    painter->drawPath(path);

    for (const PlacedLabel &label : g.labels)
        drawLabel(painter, label, toneColor(label.tone, m_colors));
}

} // namespace pelto::report
