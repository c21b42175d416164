#pragma once

#include "core/di/AsyncStatus.h"

#include <QObject>
#include <QString>

namespace pelto::di {

// The loading/data/error envelope of a registry value that is computed asynchronously (a future
// or stream value). Subclasses hold the data itself and publish through the protected setters;
// every transition announces `changed`. UI thread; read by the views and by the values built
// from it.
class AsyncValue : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool loading READ isLoading NOTIFY changed)
    Q_PROPERTY(bool hasData READ hasData NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
public:
    AsyncStatus status() const { return m_status; }
    bool isLoading() const { return m_status == AsyncStatus::Loading; }
    bool hasData() const { return m_status == AsyncStatus::Data; }
    // The failure's message while in the error state, else empty.
    QString error() const { return m_error; }

signals:
    void changed();

protected:
    explicit AsyncValue(QObject *parent = nullptr)
        : QObject(parent) {}

    void setLoading() { transition(AsyncStatus::Loading, {}); }
    void setData() { transition(AsyncStatus::Data, {}); }
    void setError(const QString &message) { transition(AsyncStatus::Error, message); }

private:
    void transition(AsyncStatus status, const QString &error) {
        m_status = status;
        m_error = error;
        emit changed();
    }

    AsyncStatus m_status = AsyncStatus::Loading;
    QString m_error;
};

} // namespace pelto::di
