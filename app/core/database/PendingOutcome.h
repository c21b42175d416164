#pragma once

#include "core/database/DatabaseWorker.h"

#include <coroutine>
#include <memory>

namespace pelto::db {

// The awaitable result of a request posted to the database thread. The thread fills the shared
// state and posts the resumption to the UI thread, so the awaiting coroutine always continues
// on the UI thread. Lighter than a QFuture with its watcher, which matters for the many small
// statements the App sends. Await it straight away, from the coroutine that posted it.
class PendingOutcome {
public:
    struct State {
        BatchOutcome outcome;
        std::coroutine_handle<> waiter;
        bool done = false;
    };

    explicit PendingOutcome(std::shared_ptr<State> state)
        : m_state(std::move(state)) {}

    bool await_ready() const noexcept { return m_state->done; }
    void await_suspend(std::coroutine_handle<> waiter) noexcept { m_state->waiter = waiter; }
    BatchOutcome await_resume() { return std::move(m_state->outcome); }

private:
    std::shared_ptr<State> m_state;
};

} // namespace pelto::db
