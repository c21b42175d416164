#pragma once

#include "core/theme/OstrelColorScheme.h"
#include "features/report/ReportMetrics.h"

#include <QQuickPaintedItem>
#include <QtQmlIntegration>

namespace pelto::report {

// Draws one session's time line in a session tile (baseline, the humps of its switches and their
// labels) from the geometry the report computes. Repaints when the session, the palette or the
// size change. UI thread (painted on the scene graph's render thread).
class SessionGraphPainter : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(pelto::report::ReportSession session READ session WRITE setSession NOTIFY changed)
    Q_PROPERTY(pelto::theme::OstrelColorScheme colors READ colors WRITE setColors NOTIFY changed)
public:
    explicit SessionGraphPainter(QQuickItem *parent = nullptr);

    ReportSession session() const { return m_session; }
    void setSession(const ReportSession &session);
    theme::OstrelColorScheme colors() const { return m_colors; }
    void setColors(const theme::OstrelColorScheme &colors);

    void paint(QPainter *painter) override;

signals:
    void changed();

private:
    ReportSession m_session;
    theme::OstrelColorScheme m_colors;
};

} // namespace pelto::report
