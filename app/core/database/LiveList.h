#pragma once

#include "core/database/DatabaseError.h"
#include "core/database/LiveQuery.h"

#include <functional>
#include <vector>

namespace pelto::db {

// A live query whose result is a list of row records. rows() holds the last delivered result.
template <typename Row> class LiveList final : public LiveQuery {
public:
    using Query = std::function<QCoro::Task<std::vector<Row>>()>;

    LiveList(AppDatabase *database, QStringList tables, Query query, QObject *parent = nullptr)
        : LiveQuery(database, std::move(tables), parent)
        , m_query(std::move(query)) {
        start();
    }

    const std::vector<Row> &rows() const { return m_rows; }
    int deliveries() const { return m_deliveries; }

protected:
    QCoro::Task<void> runOnce() override {
        QPointer<LiveQuery> self(this);
        std::optional<std::vector<Row>> rows;
        QString error;
        try {
            rows = co_await m_query();
        } catch (const DatabaseError &e) {
            error = e.message();
        } catch (const std::exception &e) {
            error = QString::fromUtf8(e.what());
        }
        if (!self)
            co_return;
        if (!rows) {
            emit errorOccurred(error);
            co_return;
        }
        m_rows = std::move(*rows);
        ++m_deliveries;
        emit updated();
    }

private:
    Query m_query;
    std::vector<Row> m_rows;
    int m_deliveries = 0;
};

} // namespace pelto::db
