#pragma once

#include <QCoro/QCoroTask>

#include <exception>
#include <memory>
#include <optional>

// The outcome of a task the test started but has not waited for yet, so it can check that the
// task is still running, then move time on and look again.
template <typename T> struct PendingOutcomeOf {
    bool done = false;
    std::optional<T> value;
    std::exception_ptr error;
};

template <typename T>
QCoro::Task<void> trackTask(QCoro::Task<T> task, std::shared_ptr<PendingOutcomeOf<T>> out) {
    try {
        out->value.emplace(co_await task);
    } catch (...) {
        out->error = std::current_exception();
    }
    out->done = true;
}

template <typename T> std::shared_ptr<PendingOutcomeOf<T>> startTracking(QCoro::Task<T> task) {
    auto out = std::make_shared<PendingOutcomeOf<T>>();
    trackTask<T>(std::move(task), out);
    return out;
}
