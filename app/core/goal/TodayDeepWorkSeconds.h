#pragma once

#include "core/goal/DeepSessionListValue.h"

namespace pelto::db {
class DeepSessionDao;
}

namespace pelto::goal {

// Seconds of finished deep work started today, summed from the live list of today's sessions,
// which the database layer also refreshes at each local midnight. Owns that list. UI thread;
// read by the home page and the greetings.
class TodayDeepWorkSeconds : public pelto::goal::DeepSessionListValue {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Values are built by the registry")
    Q_PROPERTY(double value READ valueForQml NOTIFY changed)
public:
    explicit TodayDeepWorkSeconds(db::DeepSessionDao *dao, QObject *parent = nullptr);
    ~TodayDeepWorkSeconds() override;

    qint64 value() const { return m_value; }
    // As a QML number: its tooling knows no 64-bit integer property.
    double valueForQml() const { return double(m_value); }

private:
    void recompute() override;

    qint64 m_value = 0;
};

} // namespace pelto::goal
