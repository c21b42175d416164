#include "features/presets/PresetsStripController.h"
#include "SessionHarness.h"

#include "core/services/AppIndexService.h"
#include "data/datasources/platform/TrackingPlatform.h"
#include "features/presets/PresetStore.h"
#include "features/session_setup/SessionSetupModel.h"

#include <QCoro/QCoroTask>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using pelto::presets::PresetListModel;
using pelto::presets::PresetsStripController;
using pelto::presets::PresetStore;
using pelto::presets::SessionPreset;
using pelto::session_setup::SessionSetupModel;

namespace {

QString summary(const QList<SessionPreset> &presets) {
    QStringList out;
    for (const SessionPreset &p : presets)
        out << QStringLiteral("%1:%2").arg(p.name).arg(p.durationMinutes);
    return out.join(QLatin1Char(','));
}

} // namespace

class PresetsStripControllerTest : public QObject {
    Q_OBJECT

    trackingtest::HarnessFolders m_folders;
    std::unique_ptr<trackingtest::SessionHarness> m_h;

    std::unique_ptr<PresetsStripController> strip() {
        return std::make_unique<PresetsStripController>(m_h->preferences.get(), &m_h->controller,
                                                        nullptr);
    }
    PresetStore store() { return PresetStore(m_h->preferences.get()); }

private slots:
    void init() { m_h = std::make_unique<trackingtest::SessionHarness>(m_folders.next(), nullptr); }
    void cleanup() { m_h.reset(); }

    void firstRunShowsAndStoresTheBuiltIns() {
        auto s = strip();
        QCOMPARE(summary(s->presets()->presets()),
                 QStringLiteral("Deep Work:90,Pomodoro:25,Reading:45"));
        QCOMPARE(
            m_h->preferences->getStringList(QString::fromLatin1(PresetStore::kPresetsKey))->size(),
            3);
        const QModelIndex first = s->presets()->index(0);
        QCOMPARE(first.data(PresetListModel::LabelRole).toString(), QStringLiteral("Deep Work"));
        QCOMPARE(first.data(PresetListModel::ColorRole).value<QColor>(), QColor(0xFF2E7D32));
    }

    void playStartsTheSessionAtOnce() {
        auto s = strip();
        s->play(2);
        const auto &state = m_h->controller.state();
        QVERIFY(state.isActive);
        QCOMPARE(state.durationSeconds, 45 * 60);
        QCOMPARE(state.intention, std::optional<QString>(QStringLiteral("Reading")));
        QCOMPARE(m_h->preferences->getInt(QString::fromLatin1(PresetStore::kLastDurationKey)),
                 std::optional<qint64>(45));
        QVERIFY(!m_h->preferences->containsKey(QString::fromLatin1(PresetStore::kLastPresetKey)));
        s->play(7); // no such card
        QCOMPARE(m_h->controller.state().durationSeconds, 45 * 60);
    }

    void editReplacesInPlace_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("after");

        QTest::addRow("empty name keeps the old one") << "" << 1 << "  "
                                                      << "Deep Work:90,Pomodoro:30,Reading:45";
        QTest::addRow("a new name renames in place") << "" << 1 << " Sprint "
                                                     << "Deep Work:90,Sprint:30,Reading:45";
        QTest::addRow("a namesake earlier is the one replaced")
            << "Pomodoro:10,Deep Work:90,Pomodoro:25" << 2 << ""
            << "Pomodoro:30,Deep Work:90,Pomodoro:25";
    }

    void editReplacesInPlace() {
        QFETCH(QString, stored);
        if (!stored.isEmpty()) {
            QList<SessionPreset> list;
            for (const QString &item : stored.split(QLatin1Char(','))) {
                SessionPreset p;
                p.name = item.section(QLatin1Char(':'), 0, 0);
                p.durationMinutes = item.section(QLatin1Char(':'), 1, 1).toInt();
                list << p;
            }
            store().write(list);
        }
        auto s = strip();
        QFETCH(int, index);
        s->beginEdit(index);
        QCOMPARE(s->state().editingIndex, index);
        // The set-up dialog opened for editing pre-fills from the preset.
        SessionSetupModel dialog(m_h->preferences.get(), true);
        QCOMPARE(dialog.state().selectedMinutes, s->presets()->presets().at(index).durationMinutes);
        QCOMPARE(dialog.state().title(), QStringLiteral("New Preset"));

        QFETCH(QString, typed);
        s->finishEdit(30, true, typed, {});
        QCOMPARE(s->state().editingIndex, -1);
        QTEST(summary(s->presets()->presets()), "after");
        QTEST(summary(store().read()), "after");
    }

    void newPresetsGoToTheEnd() {
        auto s = strip();
        s->createPreset(40, false, QStringLiteral("   "), {QStringLiteral("code")});
        s->createPreset(15, true, QStringLiteral(" Study "), {});
        QCOMPARE(summary(store().read()),
                 QStringLiteral("Deep Work:90,Pomodoro:25,Reading:45,Session:40,Study:15"));
        QCOMPARE(store().read().at(3).focusApps, QStringList{QStringLiteral("code")});
        QCOMPARE(s->presets()->count(), 5);
    }

    // The dialog deleted a preset after the strip last read the list: the strip's positions are
    // stale, and the confirmation still names the card the user saw.
    void deleteNeverTrustsAStalePosition() {
        auto s = strip();
        QCOMPARE(s->deleteTitle(2), QStringLiteral("Delete \"Reading\"?"));
        {
            SessionSetupModel dialog(m_h->preferences.get(), false);
            QVERIFY(dialog.deletePreset(0)); // Deep Work, behind the strip's back
        }
        QVERIFY(s->deletePreset(2)); // the card "Reading" at its old position
        QCOMPARE(summary(store().read()), QStringLiteral("Pomodoro:25"));
        QCOMPARE(summary(s->presets()->presets()), QStringLiteral("Pomodoro:25"));

        // Shown once more from a stale list, a card whose preset is gone deletes nothing.
        store().write({});
        QVERIFY(!s->deletePreset(0));
        QCOMPARE(s->presets()->count(), 0);
        QVERIFY(s->deleteTitle(0).isEmpty());
    }

    void scrollHint_data() {
        QTest::addColumn<double>("offset");
        QTest::addColumn<double>("maxOffset");
        QTest::addColumn<bool>("fade");
        QTest::addRow("at the start") << 0.0 << 400.0 << true;
        QTest::addRow("11 from the end") << 389.0 << 400.0 << true;
        QTest::addRow("10 from the end") << 390.0 << 400.0 << false;
        QTest::addRow("nothing to scroll") << 0.0 << 0.0 << false;
    }

    void scrollHint() {
        QFETCH(double, offset);
        QFETCH(double, maxOffset);
        QTEST(strip()->canScrollRight(offset, maxOffset), "fade");
    }

    void iconsComeFromTheIndexFolder() {
        pelto::data::TrackingPlatform platform(&m_h->host);
        pelto::services::AppIndexService index(&platform);
        const QString folder = m_folders.next();
        QVERIFY(QDir().mkpath(folder + QStringLiteral("/app_icons")));
        QFile icon(folder + QStringLiteral("/app_icons/code.png"));
        QVERIFY(icon.open(QIODevice::WriteOnly));
        icon.close();
        m_h->host.answer(QString::fromLatin1(pelto::channels::kTracking),
                         QStringLiteral("getAppSupportPath"), folder.toStdString());

        PresetsStripController s(m_h->preferences.get(), &m_h->controller, &index);
        QVERIFY(s.iconUrl(QStringLiteral("code")).isEmpty()); // folder not known yet
        QSignalSpy changed(&s, &PresetsStripController::stateChanged);
        QCoro::waitFor(s.loadAppSupportPath());
        QCOMPARE(changed.size(), 1);
        QCOMPARE(s.iconUrl(QStringLiteral("code")),
                 QUrl::fromLocalFile(folder + QStringLiteral("/app_icons/code.png")));
        QVERIFY(s.iconUrl(QStringLiteral("../app_icons/code")).isEmpty());
        QVERIFY(s.iconUrl(QStringLiteral("firefox")).isEmpty());
    }
};

QTEST_GUILESS_MAIN(PresetsStripControllerTest)
#include "PresetsStripControllerTest.moc"
