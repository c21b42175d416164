#include "core/database/DatabaseThread.h"

#include <QCoreApplication>
#include <QEvent>
#include <QThread>

#include <chrono>

namespace pelto::db {

namespace {

// How long the thread keeps looking for the next request before it sleeps: about one hand-over
// back to the UI thread and the caller's next statement, on a busy machine.
constexpr auto kLookBeforeSleeping = std::chrono::microseconds(100);

const QEvent::Type kOutcomeEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

// One request's outcome on its way to the UI thread.
class OutcomeEvent : public QEvent {
public:
    OutcomeEvent(std::shared_ptr<PendingOutcome::State> state, BatchOutcome outcome)
        : QEvent(kOutcomeEvent)
        , state(std::move(state))
        , outcome(std::move(outcome)) {}

    std::shared_ptr<PendingOutcome::State> state;
    BatchOutcome outcome;
};

// `callback`, called from the database thread, run on the thread of `context` (the UI thread);
// none when there is no callback.
template <typename... Args>
std::function<void(const Args &...)> onThreadOf(QObject *context,
                                                std::function<void(Args...)> callback) {
    if (!callback)
        return {};
    return [context, callback = std::move(callback)](const Args &...args) {
        QMetaObject::invokeMethod(
            context, [callback, args...] { callback(args...); }, Qt::QueuedConnection);
    };
}

} // namespace

DatabaseThread::DatabaseThread(QString path, const Migration &migration,
                               std::function<void(QString, QString)> movedAside,
                               std::function<void(StorageState)> storageChanged)
    : m_worker(std::move(path), migration, onThreadOf(this, std::move(movedAside)),
               onThreadOf(this, std::move(storageChanged))) {
    m_thread = QThread::create([this] { loop(); });
    m_thread->setObjectName(QStringLiteral("pelto.db"));
    m_thread->start();
}

DatabaseThread::~DatabaseThread() {
    {
        const std::lock_guard lock(m_mutex);
        m_queue.push_back(Item{{}, nullptr, true});
        m_queued.fetch_add(1, std::memory_order_release);
    }
    m_wake.notify_one();
    m_thread->wait();
    delete m_thread;
    QCoreApplication::sendPostedEvents(this, kOutcomeEvent);
}

PendingOutcome DatabaseThread::post(DatabaseRequest request) {
    auto state = std::make_shared<PendingOutcome::State>();
    bool sleeping;
    {
        const std::lock_guard lock(m_mutex);
        m_queue.push_back(Item{std::move(request), state, false});
        m_queued.fetch_add(1, std::memory_order_release);
        sleeping = m_sleeping;
    }
    // Only a sleeping thread needs the system call; one that is still looking sees the count.
    if (sleeping)
        m_wake.notify_one();
    return PendingOutcome(std::move(state));
}

void DatabaseThread::waitForWork(std::unique_lock<std::mutex> &lock) {
    if (!m_queue.empty())
        return;
    lock.unlock();
    const auto until = std::chrono::steady_clock::now() + kLookBeforeSleeping;
    while (m_queued.load(std::memory_order_acquire) == 0 &&
           std::chrono::steady_clock::now() < until)
        QThread::yieldCurrentThread();
    lock.lock();
    m_sleeping = true;
    m_wake.wait(lock, [this] { return !m_queue.empty(); });
    m_sleeping = false;
}

void DatabaseThread::loop() {
    while (true) {
        Item item;
        {
            std::unique_lock lock(m_mutex);
            waitForWork(lock);
            item = std::move(m_queue.front());
            m_queue.pop_front();
            m_queued.fetch_sub(1, std::memory_order_relaxed);
        }
        if (item.stop) {
            m_worker.finish();
            return;
        }
        BatchOutcome outcome = m_worker.run(item.request);
        // The request's values are freed here rather than on the UI thread.
        item.request = {};
        QCoreApplication::postEvent(this,
                                    new OutcomeEvent(std::move(item.state), std::move(outcome)));
    }
}

bool DatabaseThread::event(QEvent *e) {
    if (e->type() != kOutcomeEvent)
        return QObject::event(e);
    auto *done = static_cast<OutcomeEvent *>(e);
    PendingOutcome::State &state = *done->state;
    state.outcome = std::move(done->outcome);
    state.done = true;
    if (state.waiter)
        state.waiter.resume();
    return true;
}

} // namespace pelto::db
