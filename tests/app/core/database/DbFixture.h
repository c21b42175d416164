#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <QVariant>
#include <QtTest>

#include <sqlite3.h>

// Raw access to a database file from the test, beside the App's own connection: builds
// fixture files of older versions and reads back what the App wrote.
class RawDb {
public:
    explicit RawDb(const QString &path) {
        if (sqlite3_open_v2(QFile::encodeName(path).constData(), &m_db,
                            SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK)
            qFatal("cannot open %s", qPrintable(path));
        sqlite3_busy_timeout(m_db, 5000);
    }
    ~RawDb() { sqlite3_close_v2(m_db); }

    void exec(const QString &sql) {
        char *error = nullptr;
        if (sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, &error) != SQLITE_OK) {
            const QString text = QString::fromUtf8(error);
            sqlite3_free(error);
            qFatal("raw SQL failed: %s: %s", qPrintable(sql), qPrintable(text));
        }
    }

    // Every row of a query, each as a list of column values.
    QList<QVariantList> rows(const QString &sql) {
        sqlite3_stmt *st = nullptr;
        if (sqlite3_prepare_v2(m_db, sql.toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK)
            qFatal("raw prepare failed: %s: %s", qPrintable(sql), sqlite3_errmsg(m_db));
        QList<QVariantList> out;
        while (sqlite3_step(st) == SQLITE_ROW) {
            QVariantList row;
            for (int i = 0; i < sqlite3_column_count(st); ++i) {
                switch (sqlite3_column_type(st, i)) {
                case SQLITE_INTEGER:
                    row << QVariant::fromValue<qint64>(sqlite3_column_int64(st, i));
                    break;
                case SQLITE_NULL:
                    row << QVariant();
                    break;
                default:
                    row << QString::fromUtf8(
                        reinterpret_cast<const char *>(sqlite3_column_text(st, i)));
                }
            }
            out << row;
        }
        sqlite3_finalize(st);
        return out;
    }
    QVariant scalar(const QString &sql) {
        const QList<QVariantList> r = rows(sql);
        return r.isEmpty() || r.front().isEmpty() ? QVariant() : r.front().front();
    }
    qint64 userVersion() { return scalar(QStringLiteral("PRAGMA user_version")).toLongLong(); }
    QStringList tables() {
        QStringList names;
        for (const QVariantList &r :
             rows(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name "
                                 "NOT LIKE 'sqlite_%' ORDER BY rowid")))
            names << r.front().toString();
        return names;
    }

private:
    sqlite3 *m_db = nullptr;
};

// QCoro::waitFor never returns when the awaited task throws, so tests await through these,
// which turn a failure into a value.
inline QCoro::Task<QString> errorOf(QCoro::Task<void> task) {
    try {
        co_await task;
    } catch (const std::exception &e) {
        co_return QString::fromUtf8(e.what());
    }
    co_return QString();
}

template <typename T> QCoro::Task<QString> errorOf(QCoro::Task<T> task) {
    try {
        co_await task;
    } catch (const std::exception &e) {
        co_return QString::fromUtf8(e.what());
    }
    co_return QString();
}

template <typename T>
QCoro::Task<std::pair<std::optional<T>, QString>> attempt(QCoro::Task<T> task) {
    std::pair<std::optional<T>, QString> out;
    try {
        out.first = co_await task;
    } catch (const std::exception &e) {
        out.second = QString::fromUtf8(e.what());
    }
    co_return out;
}

// The message a task failed with, or a null string when it succeeded.
template <typename T> QString failureOf(QCoro::Task<T> task) {
    return QCoro::waitFor(errorOf(std::move(task)));
}

// The task's result; a failure throws, which QtTest reports as a failed test.
template <typename T> T awaitOk(QCoro::Task<T> task) {
    std::pair<std::optional<T>, QString> r = QCoro::waitFor(attempt(std::move(task)));
    if (!r.first)
        throw std::runtime_error("task failed: " + r.second.toStdString());
    return std::move(*r.first);
}

inline void awaitOk(QCoro::Task<void> task) {
    const QString error = QCoro::waitFor(errorOf(std::move(task)));
    if (!error.isNull())
        throw std::runtime_error("task failed: " + error.toStdString());
}
