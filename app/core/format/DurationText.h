#pragma once

#include <QObject>
#include <QString>
#include <QtQmlIntegration>

namespace pelto::format {

// The App's one way of writing a span of whole minutes. Pure; any thread.

// "45m" below an hour, "1h 0m", "2h 15m" from there.
QString durationText(qint64 minutes);
// Hours even below one: "0h 45m", "2h 15m".
QString hoursMinutesText(qint64 minutes);

// The same texts for QML, so that a view that counts a figure up writes each step as C++ would:
// `Durations.text(minutes)`, `Durations.hoursMinutes(minutes)`.
class Durations : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    explicit Durations(QObject *parent = nullptr)
        : QObject(parent) {}

    Q_INVOKABLE QString text(int minutes) const { return durationText(minutes); }
    Q_INVOKABLE QString hoursMinutes(int minutes) const { return hoursMinutesText(minutes); }
};

} // namespace pelto::format
