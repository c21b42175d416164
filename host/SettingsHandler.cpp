#include "SettingsHandler.h"

#include "DesktopIntegration.h"

#include <QCoro/QCoroSignal>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <memory>

using pelto::HostReply;
using pelto::Value;

SettingsHandler::SettingsHandler(pelto::LocalChannel *channel, QString program, QObject *parent)
    : QObject(parent)
    , m_channel(channel)
    , m_program(std::move(program)) {
    m_channel->setHostHandler(QStringLiteral("showSavePanel"),
                              [this](Value a) { return showSavePanel(std::move(a)); });
    m_channel->setHostHandler(QStringLiteral("setLaunchAtLogin"),
                              [this](Value a) { return setLaunchAtLogin(std::move(a)); });
}

SettingsHandler::~SettingsHandler() {
    m_channel->removeHostHandler(QStringLiteral("showSavePanel"));
    m_channel->removeHostHandler(QStringLiteral("setLaunchAtLogin"));
    // Closing the panel answers the waiting call (with no path) instead of leaving it open.
    if (m_savePanel)
        m_savePanel->reject();
}

QCoro::Task<HostReply> SettingsHandler::showSavePanel(Value arguments) {
    if (!arguments.is_object() || !arguments.value("name", Value()).is_string()) {
        co_return HostReply::error(QStringLiteral("bad-arguments"),
                                   QStringLiteral("expected {\"name\": text}"));
    }
    // Only the file name is proposed; a name with folders in it does not pick the folder.
    const QString name =
        QFileInfo(QString::fromStdString(arguments["name"].get<std::string>())).fileName();
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty() || !QDir(folder).exists())
        folder = QDir::homePath();

    QPointer<SettingsHandler> self(this);
    auto *dialog = new QFileDialog(nullptr, QStringLiteral("Save"), folder);
    dialog->setObjectName(QStringLiteral("savePanel"));
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->selectFile(name);
    m_savePanel = dialog;
    dialog->open();
    emit savePanelOpened();
    // The user may take as long as they like; only a closed dialog answers.
    const int result = co_await qCoro(dialog, &QDialog::finished);
    const QStringList chosen = dialog->selectedFiles();
    dialog->deleteLater();
    if (!self || result != QDialog::Accepted || chosen.isEmpty())
        co_return HostReply::ok();
    co_return HostReply::ok(chosen.first().toStdString());
}

QCoro::Task<HostReply> SettingsHandler::setLaunchAtLogin(Value arguments) {
    if (!arguments.is_object() || !arguments.value("enabled", Value()).is_boolean()) {
        co_return HostReply::error(QStringLiteral("bad-arguments"),
                                   QStringLiteral("expected {\"enabled\": bool}"));
    }
    const QString error =
        DesktopIntegration::setLaunchAtLogin(arguments["enabled"].get<bool>(), m_program);
    if (!error.isEmpty())
        co_return HostReply::error(QStringLiteral("login-item"), error);
    co_return HostReply::ok();
}
