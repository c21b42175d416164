#include "SqliteDatabase.h"

namespace pelto::devbackend {

namespace {

[[noreturn]] void fail(sqlite3 *db, int rc) {
    const int extended = db ? sqlite3_extended_errcode(db) : rc;
    const QString message =
        db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
    throw SqliteError(extended, message);
}

QString damagedText(const QString &path, const QString &finding) {
    return QStringLiteral("%1 is damaged (%2); move it away or restore a copy, then start again")
        .arg(path, finding.left(200));
}

} // namespace

SqliteDatabase::Statement::Statement(sqlite3 *db, const QString &sql)
    : m_db(db) {
    const QByteArray utf8 = sql.toUtf8();
    const int rc = sqlite3_prepare_v2(db, utf8.constData(), int(utf8.size()), &m_stmt, nullptr);
    if (rc != SQLITE_OK)
        fail(db, rc);
}

SqliteDatabase::Statement::~Statement() {
    sqlite3_finalize(m_stmt);
}

void SqliteDatabase::Statement::bindText(int index, const QString &value) {
    const QByteArray utf8 = value.toUtf8();
    const int rc =
        sqlite3_bind_text(m_stmt, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
    if (rc != SQLITE_OK)
        fail(m_db, rc);
}

void SqliteDatabase::Statement::bindInt(int index, qint64 value) {
    const int rc = sqlite3_bind_int64(m_stmt, index, value);
    if (rc != SQLITE_OK)
        fail(m_db, rc);
}

void SqliteDatabase::Statement::bindDouble(int index, double value) {
    const int rc = sqlite3_bind_double(m_stmt, index, value);
    if (rc != SQLITE_OK)
        fail(m_db, rc);
}

void SqliteDatabase::Statement::bindNull(int index) {
    const int rc = sqlite3_bind_null(m_stmt, index);
    if (rc != SQLITE_OK)
        fail(m_db, rc);
}

void SqliteDatabase::Statement::bind(int index, const QVariant &value) {
    if (!value.isValid() || value.isNull()) {
        bindNull(index);
        return;
    }
    switch (value.typeId()) {
    case QMetaType::Bool:
        bindInt(index, value.toBool() ? 1 : 0);
        break;
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        bindInt(index, value.toLongLong());
        break;
    case QMetaType::Double:
        bindDouble(index, value.toDouble());
        break;
    default:
        bindText(index, value.toString());
    }
}

bool SqliteDatabase::Statement::step() {
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    fail(m_db, rc);
}

int SqliteDatabase::Statement::columnCount() const {
    return sqlite3_column_count(m_stmt);
}

QString SqliteDatabase::Statement::columnName(int column) const {
    return QString::fromUtf8(sqlite3_column_name(m_stmt, column));
}

int SqliteDatabase::Statement::columnType(int column) const {
    return sqlite3_column_type(m_stmt, column);
}

bool SqliteDatabase::Statement::isNull(int column) const {
    return sqlite3_column_type(m_stmt, column) == SQLITE_NULL;
}

QString SqliteDatabase::Statement::text(int column) const {
    const auto *data = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, column));
    return data ? QString::fromUtf8(data, sqlite3_column_bytes(m_stmt, column)) : QString();
}

qint64 SqliteDatabase::Statement::integer(int column) const {
    return sqlite3_column_int64(m_stmt, column);
}

double SqliteDatabase::Statement::real(int column) const {
    return sqlite3_column_double(m_stmt, column);
}

SqliteDatabase::Transaction::Transaction(SqliteDatabase &db)
    : m_db(db) {
    m_db.exec(QStringLiteral("BEGIN IMMEDIATE"));
}

SqliteDatabase::Transaction::~Transaction() {
    if (!m_done)
        sqlite3_exec(m_db.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
}

void SqliteDatabase::Transaction::commit() {
    m_db.exec(QStringLiteral("COMMIT"));
    m_done = true;
}

SqliteDatabase::SqliteDatabase(const QString &path) {
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &m_db,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
        const QString message =
            m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_close_v2(m_db);
        m_db = nullptr;
        throw SqliteError(rc, message);
    }
    sqlite3_extended_result_codes(m_db, 1);
    sqlite3_busy_timeout(m_db, 5000);
    try {
        exec(QStringLiteral("PRAGMA journal_mode=WAL"));
        exec(QStringLiteral("PRAGMA synchronous=NORMAL"));
        exec(QStringLiteral("PRAGMA foreign_keys=ON"));
        checkIntegrity(path);
    } catch (const SqliteError &e) {
        // The destructor does not run for a constructor that throws.
        sqlite3_close_v2(m_db);
        m_db = nullptr;
        if ((e.code() & 0xff) == SQLITE_CORRUPT)
            throw SqliteError(e.code(), damagedText(path, QString::fromUtf8(e.what())));
        if ((e.code() & 0xff) == SQLITE_NOTADB)
            throw SqliteError(e.code(), QStringLiteral("%1: %2").arg(path, e.what()));
        throw;
    }
}

void SqliteDatabase::checkIntegrity(const QString &path) {
    // A file whose header is intact but whose pages are damaged opens fine and would then fail
    // every request; quick_check reads every page once, which is cheap at this size.
    QString problem;
    try {
        Statement check(m_db, QStringLiteral("PRAGMA quick_check(1)"));
        if (!check.step())
            problem = QStringLiteral("no answer");
        else if (check.text(0) != QLatin1String("ok"))
            problem = check.text(0);
    } catch (const SqliteError &e) {
        problem = QString::fromUtf8(e.what());
    }
    if (problem.isEmpty())
        return;
    throw SqliteError(SQLITE_CORRUPT,
                      damagedText(path, QStringLiteral("quick_check: ") + problem.simplified()));
}

SqliteDatabase::~SqliteDatabase() {
    sqlite3_close_v2(m_db);
}

void SqliteDatabase::exec(const QString &sql) {
    char *error = nullptr;
    const int rc = sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, &error);
    if (rc != SQLITE_OK) {
        const QString message = QString::fromUtf8(error ? error : sqlite3_errstr(rc));
        sqlite3_free(error);
        throw SqliteError(sqlite3_extended_errcode(m_db), message);
    }
}

std::unique_ptr<SqliteDatabase::Statement> SqliteDatabase::prepare(const QString &sql) {
    return std::make_unique<Statement>(m_db, sql);
}

} // namespace pelto::devbackend
