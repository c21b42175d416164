#pragma once

#include <pelto/LocalChannel.h>

#include <QObject>
#include <QQmlEngine>
#include <QQuickView>
#include <QTimer>

#include <memory>

// Serves "showOverlay" on com.ostrel/overlay: a frameless panel at the top right of the primary
// screen that stays on top, never takes the focus, hides after the requested seconds and sends
// the user's answer back as "nudgeResponse". Owns the panel's window; UI thread.
class OverlayPanel : public QObject {
    Q_OBJECT
public:
    explicit OverlayPanel(pelto::LocalChannel *channel, QObject *parent = nullptr);
    ~OverlayPanel() override;

    // The panel's window once it was first shown; for tests.
    QQuickView *window() const { return m_view.get(); }
    // Closes the panel now, if one shows, without an answer.
    void dismiss();

private:
    QCoro::Task<pelto::HostReply> showOverlay(pelto::Value arguments);
    QCoro::Task<void> sendResponse(QString response);
    void createView();
    void placeTopRight();
    void roundCorners();
    void fitToPanel();

private slots:
    void onAnswered(const QString &response);

private:
    pelto::LocalChannel *m_channel;
    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<QQuickView> m_view;
    QTimer m_hideTimer;
};
