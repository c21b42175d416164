#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <chrono>
#include <coroutine>
#include <memory>
#include <optional>
#include <tuple>
#include <type_traits>
#include <utility>

namespace pelto::async {

namespace detail {

template <class> struct SignalArguments;

template <class R, class T, class... Args> struct SignalArguments<R (T::*)(Args...)> {
    using type = std::tuple<std::remove_cvref_t<Args>...>;
};

template <class R, class T, class Arg> struct SignalArguments<R (T::*)(Arg)> {
    using type = std::remove_cvref_t<Arg>;
};

// What one wait shares with its slot and its timer. The slot is queued, and a signal sent
// twice before the first call arrives queues two calls: the second one must find the wait
// settled, not a coroutine frame that is already gone.
template <class Result> struct SignalWait {
    struct LaterDelete {
        void operator()(QTimer *timer) const { timer->deleteLater(); }
    };

    std::optional<Result> result;
    std::coroutine_handle<> waiting;
    QMetaObject::Connection connection;
    // Deleted later: the wait can end inside the timer's own signal.
    std::unique_ptr<QTimer, LaterDelete> timer;
    bool settled = false;

    void settle() {
        settled = true;
        QObject::disconnect(connection);
        if (timer)
            timer->stop();
        waiting.resume();
    }
};

template <class T, class FuncPtr> class SignalAwaiter {
public:
    using Result = typename SignalArguments<std::remove_cvref_t<FuncPtr>>::type;

    SignalAwaiter(T *object, FuncPtr signal, std::chrono::milliseconds timeout)
        : m_object(object)
        , m_signal(signal)
        , m_timeout(timeout)
        , m_wait(std::make_shared<SignalWait<Result>>()) {}

    bool await_ready() const noexcept { return m_object.isNull(); }

    void await_suspend(std::coroutine_handle<> waiting) {
        m_wait->waiting = waiting;
        m_wait->connection = QObject::connect(
            m_object.data(), m_signal, m_object.data(),
            [wait = m_wait](auto &&...arguments) {
                if (wait->settled)
                    return;
                wait->result.emplace(std::forward<decltype(arguments)>(arguments)...);
                wait->settle();
            },
            Qt::QueuedConnection);
        if (m_timeout.count() < 0)
            return;
        m_wait->timer.reset(new QTimer);
        m_wait->timer->setSingleShot(true);
        // The limit counts only once what is already queued has run: a thread that was busy
        // past the limit sees the overdue timer in the same pass as an emission that came in
        // meanwhile (a network reply finished by another thread's data), whose queued call
        // only runs in the next pass. The answer that came first wins.
        QTimer *timer = m_wait->timer.get();
        QObject::connect(timer, &QTimer::timeout, [timer, weak = std::weak_ptr(m_wait)] {
            QMetaObject::invokeMethod(
                timer,
                [weak] {
                    const auto wait = weak.lock();
                    if (wait && !wait->settled)
                        wait->settle();
                },
                Qt::QueuedConnection);
        });
        m_wait->timer->start(m_timeout);
    }

    std::optional<Result> await_resume() { return std::move(m_wait->result); }

private:
    QPointer<T> m_object;
    FuncPtr m_signal;
    std::chrono::milliseconds m_timeout;
    std::shared_ptr<SignalWait<Result>> m_wait;
};

} // namespace detail

// The arguments of the next emission of `signal` by `object` (a tuple for several, the value
// for one), delivered from the event loop; empty when `timeout` passes first or when `object`
// is gone already. A negative timeout waits for as long as it takes.
//
// Unlike QCoro's signal awaiter (qCoro(object, signal, timeout), which also backs
// qCoro(reply).waitForFinished(timeout) and qCoro(process).waitForFinished(timeout)), an
// emission whose queued call is still on its way when the time-out ends the wait finds the
// wait over; QCoro's resumes a coroutine frame that is already gone.
template <class T, class FuncPtr>
QCoro::Task<std::optional<typename detail::SignalAwaiter<T, FuncPtr>::Result>>
nextSignal(T *object, FuncPtr signal,
           std::chrono::milliseconds timeout = std::chrono::milliseconds(-1)) {
    co_return co_await detail::SignalAwaiter<T, FuncPtr>(object, signal, timeout);
}

} // namespace pelto::async
