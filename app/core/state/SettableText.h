#pragma once

#include <QObject>
#include <QString>
#include <QtQmlIntegration>

namespace pelto::state {

// A simple text value with an initial value that whoever holds it may replace; announces each
// real change. UI thread; read by the views that watch it.
class SettableText : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Values are built by the registry")
    Q_PROPERTY(QString value READ value WRITE setValue NOTIFY changed)
public:
    explicit SettableText(QString initial, QObject *parent = nullptr)
        : QObject(parent)
        , m_value(std::move(initial)) {}

    QString value() const { return m_value; }
    void setValue(const QString &value) {
        if (value == m_value)
            return;
        m_value = value;
        emit changed();
    }

signals:
    void changed();

private:
    QString m_value;
};

} // namespace pelto::state
