#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <memory>

namespace pelto::platform {
class Clock;
class WallAlarm;
} // namespace pelto::platform

namespace pelto::db {

class AppDatabase;

// A query that delivers its result when created and again after every write through the
// AppDatabase to one of the tables it reads (an insert, or an update or delete that changed
// rows), whether or not the result differs. A failed run is delivered as errorOccurred() and the
// query stays subscribed. Lives on the UI thread; read by whoever holds it.
class LiveQuery : public QObject {
    Q_OBJECT
public:
    ~LiveQuery() override;

    // Also runs the query again whenever the local date changes on `clock`, by a wall alarm for
    // the next date's first moment (recomputed at every firing, so daylight-saving days are
    // right, also where the clocks skip midnight; on wall time, so a machine that slept over
    // midnight refreshes when it wakes).
    void refreshAtLocalMidnight(platform::Clock *clock);

signals:
    // A new result is available from the typed subclass.
    void updated();
    void errorOccurred(const QString &message);

protected:
    LiveQuery(AppDatabase *database, QStringList tables, QObject *parent);
    // Sends the first run; called by the subclass once it is fully built.
    void start();
    virtual QCoro::Task<void> runOnce() = 0;

private:
    void onTableUpdated(const QString &table);
    void armMidnightTimer();

    QStringList m_tables;
    QPointer<platform::Clock> m_clock;
    std::unique_ptr<platform::WallAlarm> m_midnight;
};

} // namespace pelto::db
