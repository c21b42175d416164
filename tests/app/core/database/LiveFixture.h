#pragma once

#include "DbFixture.h"

#include "core/database/AppDatabase.h"
#include "core/database/LiveList.h"
#include "core/database/daos/DeepSessionDao.h"

#include <QStringList>

// Lets every delivery already set off arrive: a later statement's result comes back after the
// re-runs sent before it, and a re-run is sent as soon as its write's result arrives.
inline void settle(pelto::db::AppDatabase &db) {
    for (int i = 0; i < 2; ++i)
        awaitOk(
            db.select(&pelto::db::AppDatabase::sessions(), pelto::db::Filter{}, {}, std::nullopt));
}

// The ids of a live list's sessions, in its order.
inline QStringList ids(const pelto::db::LiveList<pelto::db::DeepSessionRecord> &list) {
    QStringList out;
    for (const pelto::db::DeepSessionRecord &r : list.rows())
        out << r.id;
    return out;
}
