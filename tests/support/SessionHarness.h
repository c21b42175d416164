#pragma once

#include "FakeHost.h"

#include "core/database/AppDatabase.h"
#include "core/database/daos/DeepSessionDao.h"
#include "core/platform/FakeClock.h"
#include "core/platform/Preferences.h"
#include "features/deep_session/DeepSessionController.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QTemporaryDir>
#include <QTime>

#include <memory>

namespace trackingtest {

// A fresh folder per harness under one temporary root, so no harness sees another one's
// database or preferences file.
class HarnessFolders {
public:
    QString next() {
        const QString name = QStringLiteral("h%1").arg(++m_count);
        QDir(m_root.path()).mkpath(name);
        return m_root.filePath(name);
    }

private:
    QTemporaryDir m_root;
    int m_count = 0;
};

// A deep-work session controller over a real database file and a preferences file in `dir`, the
// fake host (which answers the menu bar's session line with null) and a fake clock that starts
// at 9:00 on 10 March 2026. `tracking` hands the controller the engine that its "toggleTracking"
// action starts and stops; it is asked only then, so it may point at a derived harness's member.
// Members are declared so that the controller goes first, before the host whose channel it listens
// on and the clock that owns its timers.
struct SessionHarness {
    SessionHarness(const QString &dir,
                   pelto::deep_session::DeepSessionController::TrackingAccess tracking)
        : clock(QDateTime(QDate(2026, 3, 10), QTime(9, 0)))
        , database(dir + QStringLiteral("/pelto.db"))
        , sessionDao(&database, &clock)
        , preferences(pelto::platform::Preferences::load(dir + QStringLiteral("/prefs.json")))
        , controller(&clock, &sessionDao, &host, preferences.get(), std::move(tracking)) {
        host.answer(QString::fromLatin1(pelto::channels::kMenubar),
                    QStringLiteral("updateSessionInMenuBar"), nullptr);
    }

    pelto::platform::FakeClock clock;
    pelto::testing::FakeHost host;
    pelto::db::AppDatabase database;
    pelto::db::DeepSessionDao sessionDao;
    std::unique_ptr<pelto::platform::Preferences> preferences;
    pelto::deep_session::DeepSessionController controller;
};

} // namespace trackingtest
