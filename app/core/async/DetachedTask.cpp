#include "core/async/DetachedTask.h"

#include <QDebug>

#include <exception>

namespace pelto::async {

namespace {

QCoro::Task<void> awaitAndLog(QCoro::Task<void> task, QString context) {
    try {
        co_await task;
    } catch (...) {
        qInfo().noquote() << context + QStringLiteral(": ") + errorText(std::current_exception());
    }
}

} // namespace

QString errorText(const std::exception_ptr &error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

void startDetached(QCoro::Task<void> task, QString context) {
    // The frame of awaitAndLog keeps itself alive until it finishes (QCoro reference-counts it),
    // so the returned task may be dropped here.
    awaitAndLog(std::move(task), std::move(context));
}

} // namespace pelto::async
