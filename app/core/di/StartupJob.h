#pragma once

#include "core/state/AsyncValue.h"

#include <QCoro/QCoroTask>

#include <functional>

namespace pelto::di {

class CurrentUser;

// A job kept alive from start-up: runs its body once when built and, when it watches the
// signed-in user, again at every change of the user; it is done (data) when the latest run
// finished. A failure that escapes the body is kept as the error. A run that finishes after a
// newer one started leaves the status alone. UI thread; the registry owns it.
class StartupJob : public pelto::state::AsyncValue {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Values are built by the registry")
public:
    // Must return the task of a member coroutine, never be a capturing-lambda coroutine itself.
    using Body = std::function<QCoro::Task<void>()>;

    // `user` may be null: the body then runs once.
    StartupJob(CurrentUser *user, Body body, QObject *parent = nullptr);

    // How many runs have finished, for the views and tests that wait for one.
    int completedRuns() const { return m_completedRuns; }

private:
    void rerun();
    QCoro::Task<void> run(quint64 generation);

    Body m_body;
    int m_completedRuns = 0;
};

} // namespace pelto::di
