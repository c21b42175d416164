#pragma once

#include <pelto/LocalChannel.h>

#include <QFileDialog>
#include <QObject>
#include <QPointer>

// Serves com.ostrel/settings: the save panel (a file dialog proposing the App's file name) and
// the login item (an XDG autostart entry starting `program`). Owns the open save panel; UI
// thread.
class SettingsHandler : public QObject {
    Q_OBJECT
public:
    SettingsHandler(pelto::LocalChannel *channel, QString program, QObject *parent = nullptr);
    ~SettingsHandler() override;

    // The save panel while it is open; for tests.
    QFileDialog *savePanel() const { return m_savePanel; }

signals:
    void savePanelOpened();

private:
    QCoro::Task<pelto::HostReply> showSavePanel(pelto::Value arguments);
    QCoro::Task<pelto::HostReply> setLaunchAtLogin(pelto::Value arguments);

    pelto::LocalChannel *m_channel;
    QString m_program;
    QPointer<QFileDialog> m_savePanel;
};
