#include "HostProcess.h"

#include <QDesktopServices>
#include <QTextStream>

HostProcess::HostProcess(QObject *parent)
    : QObject(parent)
    , m_view(std::make_unique<QQuickView>())
{
    m_view->setTitle(QStringLiteral("Pelto"));
    m_view->setColor(QColor(0x0B, 0x0B, 0x0F));
    m_view->resize(1200, 780);
    for (const char *name : {pelto::channels::kTracking, pelto::channels::kMenubar,
                             pelto::channels::kMenubarEvents, pelto::channels::kOverlay,
                             pelto::channels::kSettings, pelto::channels::kSidebar,
                             pelto::channels::kUpdater}) {
        const QString key = QString::fromLatin1(name);
        m_channels.emplace(key, std::make_unique<pelto::LocalChannel>(key));
    }
}

HostProcess::~HostProcess()
{
    // Hide and close the view while it is still a QQuickView, so no slot connected to its
    // signals runs against a half-destroyed window.
    QObject::disconnect(m_view.get(), nullptr, nullptr, nullptr);
    m_view->close();
}

pelto::HostChannel *HostProcess::channel(const QString &name) { return localChannel(name); }

pelto::LocalChannel *HostProcess::localChannel(const QString &name)
{
    const auto it = m_channels.find(name);
    return it == m_channels.end() ? nullptr : it->second.get();
}

void HostProcess::openUrl(const QUrl &url) { QDesktopServices::openUrl(url); }

void HostProcess::setLoginLinkHandler(LoginLinkHandler handler)
{
    m_loginLinkHandler = std::move(handler);
    const auto pending = std::exchange(m_pendingLinks, {});
    for (const QUrl &link : pending)
        m_loginLinkHandler(link);
}

void HostProcess::deliverLoginLink(const QUrl &link)
{
    if (m_loginLinkHandler)
        m_loginLinkHandler(link);
    else
        m_pendingLinks.append(link);
}

void HostProcess::startFailed(const QString &reason)
{
    if (m_failed)
        return;
    m_failed = true;
    QTextStream(stderr) << "pelto: the App could not start: " << reason << Qt::endl;
    emit failed(reason);
}
