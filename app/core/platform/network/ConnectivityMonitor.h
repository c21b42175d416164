#pragma once

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>

#include <memory>

namespace pelto::platform {

// The machine's network links as the App sees them: the present state on request and an event
// at every change. A state is a list of link kinds; the kind None stands for no link at all.
// Implementations live on the UI thread and emit there.
class ConnectivityMonitor : public QObject {
    Q_OBJECT
public:
    enum class LinkKind { None, Network };
    Q_ENUM(LinkKind)
    using Links = QList<LinkKind>;

    using QObject::QObject;
    ~ConnectivityMonitor() override = default;

    // Online when at least one kind in the list is a real link.
    static bool isOnline(const Links &links);
    static QString describe(const Links &links);

    // The machine's own monitor: GLib's network monitor when it answers, otherwise one that
    // always reports a link (so writes are tried rather than parked forever).
    static std::unique_ptr<ConnectivityMonitor> createSystem(QObject *parent = nullptr);

    // The present state. May fail; callers decide what a failed check means.
    virtual QCoro::Task<Links> checkConnectivity() = 0;

signals:
    void connectivityChanged(const QList<pelto::platform::ConnectivityMonitor::LinkKind> &links);
};

} // namespace pelto::platform
