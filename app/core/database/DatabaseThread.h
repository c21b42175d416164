#pragma once

#include "core/database/DatabaseWorker.h"
#include "core/database/PendingOutcome.h"

#include <QObject>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

class QThread;

namespace pelto::db {

class Migration;

// The database thread and the queue that feeds it. Created on the UI thread, which posts
// requests; the thread runs them one after another on its DatabaseWorker, in the order they
// were posted, and sends each outcome back as one event to this object, whose handler resumes
// the coroutine awaiting it on the UI thread.
//
// A plain queue under a mutex rather than the thread's own event loop: a request is handed over
// with a lock and, at most, one futex wake-up, and the thread runs no event dispatcher between
// requests. After a request the thread keeps looking at the queue for a short moment before it
// sleeps, because an awaiting caller usually sends its next statement as soon as it has the
// last result; waking a sleeping thread costs more than that moment of looking.
class DatabaseThread : public QObject {
public:
    // `movedAside` is called on the UI thread when the file was found damaged at open and set
    // aside, `storageChanged` when the state of writing it changed (see DatabaseWorker).
    DatabaseThread(QString path, const Migration &migration,
                   std::function<void(QString movedTo, QString reason)> movedAside = {},
                   std::function<void(StorageState state)> storageChanged = {});
    // Runs what was already posted, tries a last time to write what waits, stops the thread and
    // hands the last outcomes to their awaiting coroutines.
    ~DatabaseThread() override;

    PendingOutcome post(DatabaseRequest request);

protected:
    bool event(QEvent *e) override;

private:
    struct Item {
        DatabaseRequest request;
        std::shared_ptr<PendingOutcome::State> state;
        bool stop = false;
    };

    void loop();
    void waitForWork(std::unique_lock<std::mutex> &lock);

    DatabaseWorker m_worker;
    QThread *m_thread = nullptr;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Item> m_queue;
    std::atomic<int> m_queued = 0;
    bool m_sleeping = false;
};

} // namespace pelto::db
