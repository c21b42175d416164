#pragma once

#include "core/async/DetachedTask.h"
#include "core/state/AsyncStatus.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQmlIntegration>

#include <exception>
#include <optional>

namespace pelto::state {

// The loading/data/error envelope of every value computed asynchronously (a future or stream
// value, a start-up job). Subclasses hold the data itself, publish it as their `value` property
// and move through the protected setters; every transition announces `changed`, which is also
// the NOTIFY of the subclass's `value`. UI thread; read by the views and by the values built
// from it. Subclasses name it fully qualified (pelto::state::AsyncValue): QML's type registration
// resolves a base class by the name as written, and qmllint then sees the inherited properties.
class AsyncValue : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Values are built by the registry")
    Q_PROPERTY(bool loading READ isLoading NOTIFY changed)
    Q_PROPERTY(bool hasData READ hasData NOTIFY changed)
    Q_PROPERTY(bool hasError READ hasError NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
public:
    AsyncStatus status() const { return m_status; }
    bool isLoading() const { return m_status == AsyncStatus::Loading; }
    bool hasData() const { return m_status == AsyncStatus::Data; }
    bool hasError() const { return m_status == AsyncStatus::Error; }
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

    // Starts a new build of the value: answers fetched for earlier builds no longer count.
    quint64 nextGeneration() { return ++m_generation; }
    bool isCurrent(quint64 generation) const { return generation == m_generation; }

    // Awaits one fetch made for the build `generation`. Gives its result while that build is
    // still the latest; a failure puts the value into its error state. Gives none when the fetch
    // failed, was overtaken by a newer build or outlived the value: the caller then stops
    // without touching anything of its own.
    template <typename T>
    QCoro::Task<std::optional<T>> fetchFor(quint64 generation, QCoro::Task<T> fetch) {
        QPointer<AsyncValue> self(this);
        std::optional<T> result;
        QString failure;
        try {
            result = co_await std::move(fetch);
        } catch (...) {
            failure = async::errorText(std::current_exception());
        }
        if (!self || !isCurrent(generation))
            co_return std::nullopt;
        if (!failure.isNull()) {
            setError(failure);
            co_return std::nullopt;
        }
        co_return result;
    }

private:
    void transition(AsyncStatus status, const QString &error) {
        m_status = status;
        m_error = error;
        emit changed();
    }

    AsyncStatus m_status = AsyncStatus::Loading;
    QString m_error;
    quint64 m_generation = 0;
};

} // namespace pelto::state
