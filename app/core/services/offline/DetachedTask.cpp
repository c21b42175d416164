#include "core/services/offline/DetachedTask.h"

#include <QDebug>

#include <exception>

namespace pelto::offline {

namespace {

QCoro::Task<void> awaitAndLog(QCoro::Task<void> task, QString context) {
    try {
        co_await task;
    } catch (const std::exception &error) {
        qInfo().noquote() << context + QStringLiteral(": ") + QString::fromUtf8(error.what());
    } catch (...) {
        qInfo().noquote() << context + QStringLiteral(": unknown error");
    }
}

} // namespace

void startDetached(QCoro::Task<void> task, QString context) {
    // The frame of awaitAndLog keeps itself alive until it finishes (QCoro reference-counts it),
    // so the returned task may be dropped here.
    awaitAndLog(std::move(task), std::move(context));
}

} // namespace pelto::offline
