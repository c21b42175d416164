#pragma once

#include <QObject>
#include <QtQmlIntegration>

namespace pelto::state {

// A simple number with an initial value that whoever holds it may replace; announces each real
// change. UI thread; read by the views that watch it.
class SettableDouble : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Values are built by the registry")
    Q_PROPERTY(double value READ value WRITE setValue NOTIFY changed)
public:
    explicit SettableDouble(double initial, QObject *parent = nullptr)
        : QObject(parent)
        , m_value(initial) {}

    double value() const { return m_value; }
    void setValue(double value) {
        if (value == m_value)
            return;
        m_value = value;
        emit changed();
    }

signals:
    void changed();

private:
    double m_value;
};

} // namespace pelto::state
