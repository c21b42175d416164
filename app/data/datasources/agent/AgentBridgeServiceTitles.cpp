// The title rewrite and the file-mode lock-down: what the App changes in the agent's files
// besides taking rows.
#include "core/platform/LogLine.h"
#include "data/datasources/agent/AgentBridgeService.h"

#include "core/platform/Clock.h"
#include "data/datasources/agent/AgentDbConnection.h"
#include "data/datasources/agent/AgentDbTransaction.h"

#include <QCoro/QCoroFuture>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <optional>
#include <stdexcept>

namespace pelto::data {

namespace {

constexpr qint64 kTitleMaxAgeSeconds = 86'400;
constexpr qsizetype kRewriteChunk = 500;

void restrictToOwner(const QString &path) {
    if (::chmod(QFile::encodeName(path).constData(), S_IRUSR | S_IWUSR) != 0) {
        throw std::runtime_error(path.toStdString() + ": " + std::strerror(errno));
    }
}

struct TitleRewrite {
    qsizetype cleaned = 0;
    std::optional<QString> error;
};

// Runs on a worker thread with a connection of its own. Up to 5,000 updates, each its own
// transaction with the disk's sync, held the agent's write lock (and so the start-up copy and
// live tracking) for seconds; they go in transactions of 500. A chunk that fails is rolled back
// and done again row by row, so the updates made before the failing row stay, as they would one
// by one.
TitleRewrite rewriteOldTitles(const QString &path, const QString &cutoff) {
    TitleRewrite result;
    try {
        AgentDbConnection db = AgentDbConnection::open(path, AgentDbConnection::Mode::ReadWrite,
                                                       AgentDbConnection::kWorkerBusyTimeoutMs);
        db.exec("PRAGMA journal_mode=WAL");
        struct Row {
            qint64 id;
            QString bundleId;
            QString title;
        };
        QList<Row> rows;
        {
            AgentDbStatement select = db.prepare(QStringLiteral(
                "SELECT id, bundle_id, window_title FROM events WHERE timestamp < ? AND "
                "window_title IS NOT NULL AND window_title != '' AND window_title != "
                "'productive' AND window_title != 'distraction' LIMIT 5000"));
            select.bindText(1, cutoff);
            while (select.step()) {
                rows.append(Row{select.columnInt64(0), select.columnText(1).value_or(QString()),
                                select.columnText(2).value_or(QString())});
            }
        }
        if (rows.isEmpty()) {
            return result;
        }
        // The labels are worked out before the lock is taken.
        QList<const char *> labels;
        labels.reserve(rows.size());
        for (const Row &row : std::as_const(rows)) {
            labels.append(AgentBridgeService::isProductive(row.bundleId, row.title)
                              ? AgentBridgeService::kProductiveLabel
                              : AgentBridgeService::kDistractionLabel);
        }
        AgentDbStatement update =
            db.prepare(QStringLiteral("UPDATE events SET window_title = ? WHERE id = ?"));
        const auto rewrite = [&](qsizetype i) {
            update.reset();
            update.bindText(1, QLatin1String(labels.at(i)));
            update.bindInt64(2, rows.at(i).id);
            update.step();
        };
        for (qsizetype start = 0; start < rows.size(); start += kRewriteChunk) {
            const qsizetype end = std::min(start + kRewriteChunk, rows.size());
            bool chunkFailed = false;
            {
                // Waiting for the agent's lock fails the whole call, as before any row.
                AgentDbTransaction transaction(db);
                try {
                    for (qsizetype i = start; i < end; ++i) {
                        rewrite(i);
                    }
                    transaction.commit();
                } catch (const std::exception &) {
                    chunkFailed = true;
                }
            }
            if (chunkFailed) {
                for (qsizetype i = start; i < end; ++i) {
                    rewrite(i);
                }
            }
        }
        result.cleaned = rows.size();
    } catch (const std::exception &error) {
        result.error = QString::fromUtf8(error.what());
    }
    return result;
}

} // namespace

QCoro::Task<void> AgentBridgeService::cleanupSensitiveTitles() {
    const QString path = agentDbPath();
    if (!QFileInfo::exists(path)) {
        co_return;
    }
    // Milliseconds sort before the agent's "Z", so a row of the cutoff's own second is not old
    // enough yet.
    const QString cutoff = clock()
                               .nowUtc()
                               .addSecs(-kTitleMaxAgeSeconds)
                               .toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) +
                           QLatin1Char('Z');
    QFuture<TitleRewrite> work = QtConcurrent::run(&rewriteOldTitles, path, cutoff);
    const TitleRewrite rewrite = co_await work;
    if (rewrite.error) {
        logLine(QStringLiteral("AgentBridge: Title cleanup failed: ") + *rewrite.error);
    } else if (rewrite.cleaned > 0) {
        logLine(QStringLiteral("AgentBridge: Cleaned ") + QString::number(rewrite.cleaned) +
                QStringLiteral(" sensitive window titles (older than 24 h)"));
    }
}

void AgentBridgeService::lockDownDbPermissions(const QString &dbPath) {
    if (!QFileInfo::exists(dbPath)) {
        return;
    }
    try {
        restrictToOwner(dbPath);
        for (const QString &suffix : {QStringLiteral("-wal"), QStringLiteral("-shm")}) {
            if (QFileInfo::exists(dbPath + suffix)) {
                restrictToOwner(dbPath + suffix);
            }
        }
    } catch (const std::exception &error) {
        logLine(QStringLiteral("AgentBridge: Failed to chmod DB: ") +
                QString::fromUtf8(error.what()));
    }
}

} // namespace pelto::data
