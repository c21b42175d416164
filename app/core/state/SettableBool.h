#pragma once

#include <QObject>
#include <QtQmlIntegration>

namespace pelto::state {

// A simple value with an initial value that whoever holds it may replace; announces each real
// change. UI thread; read by the views that watch it.
class SettableBool : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Values are built by the registry")
    Q_PROPERTY(bool value READ value WRITE setValue NOTIFY changed)
public:
    explicit SettableBool(bool initial, QObject *parent = nullptr)
        : QObject(parent)
        , m_value(initial) {}

    bool value() const { return m_value; }
    void setValue(bool value) {
        if (value == m_value)
            return;
        m_value = value;
        emit changed();
    }

signals:
    void changed();

private:
    bool m_value;
};

} // namespace pelto::state
