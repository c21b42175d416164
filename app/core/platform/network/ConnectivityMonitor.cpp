#include "core/platform/network/ConnectivityMonitor.h"

#include "core/platform/network/AlwaysOnlineConnectivityMonitor.h"
#include "core/platform/network/GLibConnectivityMonitor.h"

#include <QDebug>
#include <QMetaEnum>
#include <QStringList>

namespace pelto::platform {

bool ConnectivityMonitor::isOnline(const Links &links) {
    for (LinkKind kind : links) {
        if (kind != LinkKind::None)
            return true;
    }
    return false;
}

QString ConnectivityMonitor::describe(const Links &links) {
    const QMetaEnum meta = QMetaEnum::fromType<LinkKind>();
    QStringList names;
    for (LinkKind kind : links)
        names.append(QString::fromLatin1(meta.valueToKey(static_cast<int>(kind))));
    return QStringLiteral("[") + names.join(QStringLiteral(", ")) + QStringLiteral("]");
}

std::unique_ptr<ConnectivityMonitor> ConnectivityMonitor::createSystem(QObject *parent) {
    if (auto glib = GLibConnectivityMonitor::create(parent))
        return glib;
    qInfo().noquote() << "Ostrel: No network monitor available; treating the network as online";
    return std::make_unique<AlwaysOnlineConnectivityMonitor>(parent);
}

} // namespace pelto::platform
