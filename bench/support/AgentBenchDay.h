#pragma once

// What the in-process benchmarks over the agent database share: a private home for its files, a
// day of generated agent rows, and the small timing helpers.

#include "AgentDbFixture.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <algorithm>
#include <span>
#include <vector>

namespace pelto::bench {

// One application the generated rows switch into.
struct AgentBenchApp {
    QString bundleId;
    QString title;
};

// A temporary home in $PELTO_BENCH_DIR (default /var/tmp: a disk, not a tmpfs, so commits pay
// their syncs), made the agent's data folder through XDG_DATA_HOME. Lives for the process.
inline QTemporaryDir *makeAgentBenchHome(const QString &name) {
    const QString base = qEnvironmentVariable("PELTO_BENCH_DIR", QStringLiteral("/var/tmp"));
    auto *home = new QTemporaryDir(base + QLatin1Char('/') + name + QStringLiteral("-XXXXXX"));
    qputenv("XDG_DATA_HOME", QFile::encodeName(home->path()));
    return home;
}

// `rows` agent rows spread evenly over 06:00–23:00 of `date`, each an app switch (three in four)
// or a window change into an application drawn from `apps` by a linear congruential sequence
// started at `seed`, so a run is repeatable. A title with "%1" gets a number from the same
// sequence in its place, one of `rows / 4`: pages of a real day are mostly distinct.
inline void fillAgentDay(testing::AgentDbFixture &db, const QDate &date, int rows, quint32 seed,
                         std::span<const AgentBenchApp> apps) {
    const QDateTime start(date, QTime(6, 0));
    const qint64 span = 17 * 3600;
    for (int i = 0; i < rows; ++i) {
        seed = seed * 1'103'515'245u + 12'345u;
        const AgentBenchApp &app = apps[(seed >> 16) % apps.size()];
        const char *type = (seed >> 8) % 4 == 0 ? "windowChange" : "appSwitch";
        const QString title = app.title.contains(QLatin1String("%1"))
                                  ? app.title.arg((seed >> 4) % quint32(std::max(rows / 4, 1)))
                                  : app.title;
        db.insert(start.addSecs(span * i / rows), QString::fromLatin1(type), app.bundleId, title);
    }
}

inline double elapsedMs(const QElapsedTimer &timer) {
    return double(timer.nsecsElapsed()) / 1e6;
}

// The upper median (no averaging of the middle pair).
inline double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

} // namespace pelto::bench
