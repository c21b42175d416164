#include "core/di/StartupJob.h"

#include "core/async/DetachedTask.h"
#include "core/di/CurrentUser.h"

#include <QPointer>

namespace pelto::di {

StartupJob::StartupJob(CurrentUser *user, Body body, QObject *parent)
    : state::AsyncValue(parent)
    , m_body(std::move(body)) {
    if (user)
        connect(user, &CurrentUser::changed, this, &StartupJob::rerun);
    rerun();
}

void StartupJob::rerun() {
    const quint64 generation = nextGeneration();
    setLoading();
    async::startDetached(run(generation), QStringLiteral("Ostrel: Start-up job failed"));
}

QCoro::Task<void> StartupJob::run(quint64 generation) {
    QPointer<StartupJob> self(this);
    QString failure;
    try {
        co_await m_body();
    } catch (...) {
        failure = async::errorText(std::current_exception());
    }
    if (!self)
        co_return;
    ++m_completedRuns;
    if (!isCurrent(generation))
        co_return;
    if (failure.isNull())
        setData();
    else
        setError(failure);
}

} // namespace pelto::di
