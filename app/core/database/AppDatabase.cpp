#include "core/database/AppDatabase.h"

#include "core/database/DatabaseError.h"
#include "core/database/DatabaseThread.h"
#include "core/database/Migration.h"
#include "core/platform/Clock.h"

#include <QCoreApplication>
#include <QStandardPaths>

namespace pelto::db {

namespace {

Column text(const QString &name) {
    return Column{name, Column::Type::Text, false, {}, {}, {}, {}, false};
}
Column integer(const QString &name) {
    return Column{name, Column::Type::Integer, false, {}, {}, {}, {}, false};
}
Column nullable(Column c) {
    c.nullable = true;
    return c;
}
Column withDefault(Column c, const QString &literal) {
    c.defaultLiteral = literal;
    return c;
}
Column boolean(const QString &name) {
    Column c = withDefault(integer(name), QStringLiteral("0"));
    c.constraint = QStringLiteral("CHECK (%1 IN (0, 1))").arg(quoted(name));
    return c;
}
Column shortText(const QString &name) {
    Column c = text(name);
    c.minLength = 1;
    c.maxLength = 20;
    return c;
}

QString checkFailure(const TableDefinition &table, const QStringList &failures) {
    return QStringLiteral("Invalid values for %1: %2")
        .arg(quoted(table.name()), failures.join(QStringLiteral("; ")));
}

} // namespace

AppDatabase::AppDatabase(QObject *parent)
    : AppDatabase(defaultFilePath(), parent) {}

AppDatabase::AppDatabase(QString filePath, QObject *parent)
    : QObject(parent)
    , m_filePath(std::move(filePath)) {}

AppDatabase::~AppDatabase() {
    m_retryTimer.reset();
    if (!m_thread)
        return;
    // The thread runs every statement already sent and hands the last results to their
    // coroutines before it goes; whatever they send from now on fails at once.
    m_closing = true;
    m_thread.reset();
}

QString AppDatabase::defaultFilePath() {
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) +
           QStringLiteral("/pelto.db");
}

const TableDefinition &AppDatabase::activityEvents() {
    static const TableDefinition table(
        QStringLiteral("activity_events"),
        {text(QStringLiteral("id")), integer(QStringLiteral("timestamp")),
         shortText(QStringLiteral("type")), text(QStringLiteral("app_bundle_id")),
         nullable(text(QStringLiteral("window_title"))), nullable(text(QStringLiteral("url"))),
         nullable(text(QStringLiteral("domain"))), boolean(QStringLiteral("is_private")),
         withDefault(text(QStringLiteral("category")), QStringLiteral("'unknown'")),
         nullable(integer(QStringLiteral("duration_seconds")))},
        QStringLiteral("id"));
    return table;
}

const TableDefinition &AppDatabase::sessions() {
    static const TableDefinition table(
        QStringLiteral("sessions"),
        {text(QStringLiteral("id")), text(QStringLiteral("app_bundle_id")),
         integer(QStringLiteral("start_time")), integer(QStringLiteral("end_time")),
         integer(QStringLiteral("duration_seconds")), shortText(QStringLiteral("type")),
         nullable(text(QStringLiteral("window_title")))},
        QStringLiteral("id"));
    return table;
}

const TableDefinition &AppDatabase::focusScores() {
    static const TableDefinition table(
        QStringLiteral("focus_scores"),
        {integer(QStringLiteral("timestamp")), integer(QStringLiteral("score")),
         shortText(QStringLiteral("state")), integer(QStringLiteral("switch_count")),
         integer(QStringLiteral("social_seconds")), integer(QStringLiteral("micro_session_count"))},
        QStringLiteral("timestamp"));
    return table;
}

const TableDefinition &AppDatabase::deepSessionRecords() {
    static const TableDefinition table(
        QStringLiteral("deep_session_records"),
        {text(QStringLiteral("id")), integer(QStringLiteral("started_at")),
         integer(QStringLiteral("duration_seconds")),
         withDefault(integer(QStringLiteral("elapsed_seconds")), QStringLiteral("0")),
         withDefault(text(QStringLiteral("status")), QStringLiteral("'active'")),
         withDefault(integer(QStringLiteral("switch_count")), QStringLiteral("0")),
         withDefault(integer(QStringLiteral("phone_unlocks")), QStringLiteral("0")),
         nullable(text(QStringLiteral("intention"))),
         withDefault(text(QStringLiteral("focus_apps")), QStringLiteral("'[]'")),
         withDefault(integer(QStringLiteral("urges_total")), QStringLiteral("0")),
         withDefault(integer(QStringLiteral("urges_resisted")), QStringLiteral("0")),
         boolean(QStringLiteral("synced")), nullable(text(QStringLiteral("cloud_id")))},
        QStringLiteral("id"));
    return table;
}

const TableDefinition &AppDatabase::pendingSyncOperations() {
    static const TableDefinition table = [] {
        Column id = integer(QStringLiteral("id"));
        id.constraint = QStringLiteral("PRIMARY KEY AUTOINCREMENT");
        id.autoIncrement = true;
        return TableDefinition(QStringLiteral("pending_sync_operations"),
                               {id, text(QStringLiteral("target_table")),
                                text(QStringLiteral("operation")), text(QStringLiteral("data")),
                                integer(QStringLiteral("created_at"))},
                               std::nullopt);
    }();
    return table;
}

const TableDefinition &AppDatabase::appCategoryCache() {
    static const TableDefinition table(
        QStringLiteral("app_category_cache"),
        {text(QStringLiteral("bundle_id")), text(QStringLiteral("name")),
         withDefault(text(QStringLiteral("category")), QStringLiteral("'Other'")),
         withDefault(text(QStringLiteral("subcategory")), QStringLiteral("'General'")),
         withDefault(integer(QStringLiteral("distraction_score")), QStringLiteral("5")),
         integer(QStringLiteral("cached_at"))},
        QStringLiteral("bundle_id"));
    return table;
}

const std::vector<const TableDefinition *> &AppDatabase::allTables() {
    static const std::vector<const TableDefinition *> tables{
        &activityEvents(),        &sessions(),        &focusScores(), &deepSessionRecords(),
        &pendingSyncOperations(), &appCategoryCache()};
    return tables;
}

const Migration &AppDatabase::migration() {
    static const Migration m(schemaVersion);
    return m;
}

void AppDatabase::setClock(platform::Clock *clock) {
    m_retryTimer = clock ? clock->createTimer() : nullptr;
    if (m_retryTimer)
        connect(m_retryTimer.get(), &platform::Timer::timeout, this, &AppDatabase::retryWrites);
    if (m_retryTimer && m_writeProblem)
        m_retryTimer->start(kRetryInterval, true);
}

bool AppDatabase::keepsWritesTo(const TableDefinition &table) {
    return &table == &deepSessionRecords() || &table == &pendingSyncOperations();
}

PendingOutcome AppDatabase::send(SqlStatement statement, const TableDefinition *table,
                                 bool addsRow) {
    DatabaseRequest request;
    request.statements.push_back(std::move(statement));
    if (table && keepsWritesTo(*table)) {
        request.keptTable = table->name();
        request.addsRow = addsRow;
    }
    return post(std::move(request));
}

void AppDatabase::onStorageChanged(const StorageState &state) {
    if (m_closing)
        return;
    for (const QString &table : state.writtenTables)
        emit tableUpdated(table);
    std::optional<WriteProblem> problem;
    if (!state.problem.isEmpty() || !state.waitingTables.isEmpty())
        problem = WriteProblem{state.problem, state.waitingTables};
    if (m_retryTimer) {
        if (!problem)
            m_retryTimer->stop();
        else if (!m_retryTimer->isActive())
            m_retryTimer->start(kRetryInterval, true);
    }
    if (problem == m_writeProblem)
        return;
    m_writeProblem = std::move(problem);
    emit writeProblemChanged();
}

void AppDatabase::retryWrites() {
    DatabaseRequest request;
    request.retry = true;
    // Nothing awaits it: what it wrote, or why it could not, comes as a storage change.
    post(std::move(request));
}

SqlStatement AppDatabase::insertStatement(const TableDefinition *table, const ColumnValues &values,
                                          InsertMode mode) {
    // The App inserts the same few column sets again and again; building the text anew was a
    // tenth of the UI thread's work per awaited insert.
    constexpr std::size_t kKeptTexts = 32;
    const auto sameColumns = [&values](const QStringList &columns) {
        if (columns.size() != qsizetype(values.size()))
            return false;
        for (std::size_t i = 0; i < values.size(); ++i) {
            if (columns[qsizetype(i)] != values[i].column)
                return false;
        }
        return true;
    };
    for (const InsertText &kept : m_insertTexts) {
        // The pointer alone could name a since-freed definition; the text depends on the name
        // and key as well.
        if (kept.table == table && kept.tableName == table->name() &&
            kept.primaryKey == table->primaryKey() && kept.mode == mode &&
            sameColumns(kept.columns)) {
            SqlStatement st{kept.sql, {}};
            st.binds.reserve(values.size());
            for (const ColumnValue &v : values)
                st.binds.push_back(v.value);
            return st;
        }
    }
    SqlStatement st = table->insertStatement(values, mode);
    if (m_insertTexts.size() < kKeptTexts) {
        QStringList columns;
        for (const ColumnValue &v : values)
            columns << v.column;
        m_insertTexts.push_back(
            {table, table->name(), table->primaryKey(), mode, std::move(columns), st.sql});
    }
    return st;
}

PendingOutcome AppDatabase::post(DatabaseRequest request) {
    if (m_closing) {
        auto state = std::make_shared<PendingOutcome::State>();
        state->outcome.error = QStringLiteral("the database is closed");
        state->done = true;
        return PendingOutcome(std::move(state));
    }
    if (!m_thread) {
        // Build the definitions here, so the database thread only ever reads them.
        allTables();
        migration();
        QPointer<AppDatabase> self(this);
        m_thread = std::make_unique<DatabaseThread>(
            m_filePath, migration(),
            [self](const QString &movedTo, const QString &reason) {
                if (self)
                    emit self->damagedFileMovedAside(movedTo, reason);
            },
            [self](const StorageState &state) {
                if (self)
                    self->onStorageChanged(state);
            });
    }
    return m_thread->post(std::move(request));
}

QCoro::Task<std::vector<ResultRow>> AppDatabase::select(const TableDefinition *table, Filter filter,
                                                        std::vector<OrderBy> order,
                                                        std::optional<qint64> limit) {
    PendingOutcome pending = send(table->selectStatement(filter, order, limit));
    const BatchOutcome outcome = co_await pending;
    if (outcome.error)
        throw DatabaseError(*outcome.error);
    const StatementOutcome &result = outcome.outcomes.front();
    std::vector<ResultRow> rows;
    rows.reserve(result.rows.size());
    for (const std::vector<SqlValue> &values : result.rows)
        rows.emplace_back(result.columns, values);
    co_return rows;
}

QCoro::Task<qint64> AppDatabase::insert(const TableDefinition *table, ColumnValues values,
                                        InsertMode mode) {
    const QStringList failures = table->checkInsert(values);
    if (!failures.isEmpty())
        throw DatabaseError(checkFailure(*table, failures));
    QPointer<AppDatabase> self(this);
    PendingOutcome pending = send(insertStatement(table, values, mode), table, true);
    const BatchOutcome outcome = co_await pending;
    if (outcome.error)
        throw DatabaseError(*outcome.error);
    if (outcome.kept)
        co_return 0;
    if (self && !self->m_closing)
        emit tableUpdated(table->name());
    co_return outcome.outcomes.front().lastInsertRowId;
}

QCoro::Task<qint64> AppDatabase::update(const TableDefinition *table, ColumnValues values,
                                        Filter filter) {
    const QStringList failures = table->checkUpdate(values);
    if (!failures.isEmpty())
        throw DatabaseError(checkFailure(*table, failures));
    if (values.empty())
        co_return 0;
    QPointer<AppDatabase> self(this);
    PendingOutcome pending = send(table->updateStatement(values, filter), table);
    const BatchOutcome outcome = co_await pending;
    if (outcome.error)
        throw DatabaseError(*outcome.error);
    if (outcome.kept)
        co_return 0;
    const qint64 changes = outcome.outcomes.front().changes;
    if (self && !self->m_closing && changes > 0)
        emit tableUpdated(table->name());
    co_return changes;
}

QCoro::Task<qint64> AppDatabase::remove(const TableDefinition *table, Filter filter) {
    QPointer<AppDatabase> self(this);
    PendingOutcome pending = send(table->deleteStatement(filter), table);
    const BatchOutcome outcome = co_await pending;
    if (outcome.error)
        throw DatabaseError(*outcome.error);
    if (outcome.kept)
        co_return 0;
    const qint64 changes = outcome.outcomes.front().changes;
    if (self && !self->m_closing && changes > 0)
        emit tableUpdated(table->name());
    co_return changes;
}

QCoro::Task<void> AppDatabase::insertAll(const TableDefinition *table, std::vector<Write> writes) {
    if (writes.empty())
        co_return;
    // A batch can hold thousands of rows: check them and build their statements on the database
    // thread, so the UI thread only hands the values over. Nothing runs unless every row passes.
    // The job holds the only reference, so the rows are freed on the database thread too.
    auto rows = std::make_shared<const std::vector<Write>>(std::move(writes));
    QPointer<AppDatabase> self(this);
    DatabaseRequest request;
    request.job = [table, rows = std::move(rows)](DatabaseWorker &worker) {
        std::vector<SqlStatement> statements;
        statements.reserve(rows->size());
        QStringList lastColumns;
        InsertMode lastMode = InsertMode::Plain;
        for (const Write &write : *rows) {
            const QStringList failures = table->checkInsert(write.values);
            if (!failures.isEmpty())
                return BatchOutcome{checkFailure(*table, failures), {}, 0};
            QStringList columns;
            for (const ColumnValue &v : write.values)
                columns << v.column;
            if (!statements.empty() && columns == lastColumns && write.mode == lastMode) {
                // Same columns as the row before: same text, only the values differ.
                SqlStatement st{statements.back().sql, {}};
                st.binds.reserve(write.values.size());
                for (const ColumnValue &v : write.values)
                    st.binds.push_back(v.value);
                statements.push_back(std::move(st));
            } else {
                statements.push_back(table->insertStatement(write.values, write.mode));
            }
            lastColumns = std::move(columns);
            lastMode = write.mode;
        }
        return worker.run(statements, true);
    };
    PendingOutcome pending = post(std::move(request));
    const BatchOutcome outcome = co_await pending;
    if (outcome.error)
        throw DatabaseError(*outcome.error);
    if (self && !self->m_closing)
        emit tableUpdated(table->name());
}

} // namespace pelto::db
