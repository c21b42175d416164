#include "features/session_setup/SessionSetupModel.h"
#include "FakeHost.h"

#include "core/platform/Preferences.h"
#include "core/services/AppIndexService.h"
#include "data/datasources/platform/TrackingPlatform.h"
#include "features/presets/PresetStore.h"
#include "features/session_setup/SetupRules.h"

#include <QCoro/QCoroTask>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using pelto::Value;
using pelto::platform::Preferences;
using pelto::presets::PresetStore;
using pelto::presets::SessionPreset;
using pelto::services::AppEntry;
using pelto::session_setup::SessionSetupModel;
using pelto::session_setup::SetupAppListModel;
using pelto::session_setup::SetupRules;
using pelto::testing::FakeHost;

namespace {

const QString kTracking = QString::fromLatin1(pelto::channels::kTracking);

// JSON written with single quotes (moc cannot read raw strings).
QString J(const char *text) {
    return QString::fromUtf8(text).replace(QLatin1Char('\''), QLatin1Char('"'));
}

// The values one `started` carried.
struct Started {
    int minutes = 0;
    bool autoSuppress = false;
    QString intention;
    QStringList apps;
};

std::optional<Started> lastStart(const QSignalSpy &spy) {
    if (spy.isEmpty())
        return std::nullopt;
    const QList<QVariant> args = spy.last();
    return Started{args.at(0).toInt(), args.at(1).toBool(), args.at(2).toString(),
                   args.at(3).toStringList()};
}

QList<AppEntry> apps(const QStringList &pairs) {
    QList<AppEntry> out;
    for (const QString &pair : pairs)
        out << AppEntry{pair.section(QLatin1Char('='), 0, 0), pair.section(QLatin1Char('='), 1)};
    return out;
}

// "SECTION:id" per row, the way the panel lists them.
QStringList layout(const QList<SetupRules::AppRow> &rows) {
    QStringList out;
    for (const SetupRules::AppRow &row : rows)
        out << SetupRules::sectionTitle(row.section) + QLatin1Char(':') + row.bundleId +
                   (row.running ? QStringLiteral("*") : QString());
    return out;
}

QStringList modelLayout(const SetupAppListModel &model) {
    QStringList out;
    for (int i = 0; i < model.rowCount(); ++i) {
        const QModelIndex index = model.index(i);
        out << index.data(SetupAppListModel::SectionRole).toString() + QLatin1Char(':') +
                   index.data(SetupAppListModel::BundleIdRole).toString() +
                   (index.data(SetupAppListModel::RunningRole).toBool() ? QStringLiteral("*")
                                                                        : QString());
    }
    return out;
}

} // namespace

class SessionSetupModelTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<Preferences> m_prefs;

    void storeLast(const QString &json) {
        m_prefs->setString(QString::fromLatin1(PresetStore::kLastPresetKey), json);
    }

private slots:
    void init() {
        m_dir = std::make_unique<QTemporaryDir>();
        m_prefs = Preferences::load(m_dir->filePath(QStringLiteral("prefs.json")));
    }
    void cleanup() { m_prefs.reset(); }

    void customEntry_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("minutes"); // -1: refused

        QTest::addRow("a number") << "12" << 12;
        QTest::addRow("blanks around") << " 45 " << 45;
        QTest::addRow("a plus sign") << "+7" << 7;
        QTest::addRow("too short still parses") << "3" << 3;
        QTest::addRow("empty") << "" << -1;
        QTest::addRow("letters") << "abc" << -1;
        QTest::addRow("zero") << "0" << -1;
        QTest::addRow("negative") << "-5" << -1;
        QTest::addRow("a fraction") << "1.5" << -1;
        QTest::addRow("hexadecimal") << "0x10" << -1;
        QTest::addRow("longest whose seconds fit 32 bits") << "35791394" << 35791394;
        QTest::addRow("seconds beyond 32 bits") << "35791395" << -1;
        QTest::addRow("fits 32 bits, seconds do not") << "2147483647" << -1;
        QTest::addRow("wraps to 25 in 32 bits") << "4294967321" << -1;
        QTest::addRow("beyond 64 bits") << "99999999999999999999" << -1;
    }

    void customEntry() {
        QFETCH(QString, text);
        QFETCH(int, minutes);
        const std::optional<int> parsed = SetupRules::parseCustomMinutes(text);
        QCOMPARE(parsed.value_or(-1), minutes);

        SessionSetupModel model(m_prefs.get(), false);
        model.selectDuration(50);
        model.openCustom();
        model.setCustomText(text);
        QCOMPARE(model.state().selectedMinutes, minutes < 0 ? 50 : minutes);
        QCOMPARE(model.state().customText, text);
        QCOMPARE(model.state().highlightedOption(), -1);
    }

    // What the main button hands over after a few steps in the form.
    void begin_data() {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<int>("minutes"); // -1: nothing happens
        QTest::addColumn<QStringList>("apps");

        const QStringList none;
        QTest::addRow("first opening") << QStringList{} << 25 << none;
        QTest::addRow("custom 3 does nothing") << QStringList{"custom", "text:3"} << -1 << none;
        QTest::addRow("custom 5 starts 5") << QStringList{"custom", "text:5"} << 5 << none;
        QTest::addRow("the last number typed counts")
            << QStringList{"custom", "text:7", "text:70", "text:7x", "text:-"} << 70 << none;
        QTest::addRow("custom 12 then emptied")
            << QStringList{"custom", "text:12", "text:"} << 12 << none;
        QTest::addRow("50 then custom without typing passes 50")
            << QStringList{"chip:50", "custom"} << 50 << none;
        QTest::addRow("closing custom goes back to 25")
            << QStringList{"chip:90", "custom", "text:40", "close"} << 25 << none;
        QTest::addRow("A, B, unselect A, reselect A gives [B, A]")
            << QStringList{"app:A", "app:B", "app:A", "app:A"} << 25 << QStringList{"B", "A"};
        QTest::addRow("an app chosen twice is gone") << QStringList{"app:A", "app:A"} << 25 << none;
    }

    void begin() {
        QFETCH(QStringList, steps);
        SessionSetupModel model(m_prefs.get(), false);
        for (const QString &step : steps) {
            const QString verb = step.section(QLatin1Char(':'), 0, 0);
            const QString arg = step.section(QLatin1Char(':'), 1);
            if (verb == QLatin1String("custom"))
                model.openCustom();
            else if (verb == QLatin1String("text"))
                model.setCustomText(arg);
            else if (verb == QLatin1String("chip"))
                model.selectDuration(arg.toInt());
            else if (verb == QLatin1String("close"))
                model.closeCustom();
            else if (verb == QLatin1String("app"))
                model.toggleApp(arg);
        }
        QSignalSpy started(&model, &SessionSetupModel::started);
        QFETCH(int, minutes);
        QCOMPARE(model.begin(QStringLiteral(" Write ")), minutes >= 0);
        if (minutes < 0) {
            QCOMPARE(started.size(), 0);
            QVERIFY(!m_prefs->containsKey(QString::fromLatin1(PresetStore::kLastPresetKey)));
            return;
        }
        const Started values = lastStart(started).value();
        QCOMPARE(values.minutes, minutes);
        QCOMPARE(values.intention, QStringLiteral("Write"));
        QTEST(values.apps, "apps");
        // Remembered for the next opening as "Last Used".
        const SessionPreset last = PresetStore(m_prefs.get()).lastUsed().value();
        QCOMPARE(last.name, QStringLiteral("Last Used"));
        QCOMPARE(last.durationMinutes, minutes);
        QTEST(last.focusApps, "apps");
    }

    void blankIntentionIsEmpty() {
        SessionSetupModel model(m_prefs.get(), false);
        QSignalSpy started(&model, &SessionSetupModel::started);
        QVERIFY(model.begin(QStringLiteral(" \t ")));
        QCOMPARE(lastStart(started)->intention, QString());
        QVERIFY(lastStart(started)->autoSuppress);
    }

    void prefillFromLastUsed_data() {
        QTest::addColumn<QString>("stored"); // empty: absent
        QTest::addColumn<int>("minutes");
        QTest::addColumn<bool>("suppress");
        QTest::addColumn<QStringList>("apps");
        QTest::addColumn<int>("highlighted");

        QTest::addRow("first opening ever") << "" << 25 << true << QStringList{} << 0;
        QTest::addRow("45 minutes: no chip")
            << J("{'name':'Reading','durationMinutes':45,'autoSuppress':false,"
                 "'focusApps':['code','code','firefox']}")
            << 45 << false << QStringList{"code", "firefox"} << -1;
        QTest::addRow("90 minutes: third chip")
            << J("{'durationMinutes':90}") << 90 << true << QStringList{} << 2;
        QTest::addRow("minutes as text: defaults")
            << J("{'durationMinutes':'45','focusApps':['code']}") << 25 << true << QStringList{}
            << 0;
        QTest::addRow("apps not texts: defaults")
            << J("{'durationMinutes':45,'focusApps':[1]}") << 25 << true << QStringList{} << 0;
        QTest::addRow("not JSON: defaults") << "45" << 25 << true << QStringList{} << 0;
    }

    void prefillFromLastUsed() {
        QFETCH(QString, stored);
        if (!stored.isEmpty())
            storeLast(stored);
        SessionSetupModel model(m_prefs.get(), false);
        QTEST(model.state().selectedMinutes, "minutes");
        QTEST(model.state().autoSuppress, "suppress");
        QTEST(model.state().selectedApps, "apps");
        QTEST(model.state().highlightedOption(), "highlighted");
        QVERIFY(!model.state().isCustom);
    }

    void presetsAsFills() {
        SessionSetupModel model(m_prefs.get(), false);
        // No stored presets: the bookmark shows, no chips, and the dialog does not seed.
        QVERIFY(model.state().showBookmark());
        QVERIFY(!model.state().showPresetChips());
        QVERIFY(!m_prefs->containsKey(QString::fromLatin1(PresetStore::kPresetsKey)));

        model.toggleApp(QStringLiteral("code"));
        model.toggleApp(QStringLiteral("firefox"));
        model.selectDuration(50);
        QCOMPARE(model.state().saveSummary(), QStringLiteral("50 min, 2 apps"));
        QVERIFY(!model.saveAsPreset(QStringLiteral("   ")));
        QVERIFY(model.saveAsPreset(QStringLiteral(" Study ")));
        QVERIFY(model.saveAsPreset(QStringLiteral("Study")));
        QVERIFY(!model.state().showBookmark());
        QVERIFY(model.state().showPresetChips());
        QCOMPARE(PresetStore(m_prefs.get()).read().size(), 2);
        QCOMPARE(PresetStore(m_prefs.get()).read().at(0).name, QStringLiteral("Study"));

        // A fill sets the length, the switch and the applications; the custom entry stays open.
        SessionPreset reading;
        reading.name = QStringLiteral("Reading");
        reading.durationMinutes = 45;
        reading.autoSuppress = false;
        reading.focusApps = {QStringLiteral("org.gnome.Evince")};
        PresetStore(m_prefs.get()).write({reading});
        SessionSetupModel second(m_prefs.get(), false);
        second.toggleApp(QStringLiteral("code"));
        second.openCustom();
        second.applyPreset(0);
        QCOMPARE(second.state().selectedMinutes, 45);
        QVERIFY(!second.state().autoSuppress);
        QCOMPARE(second.state().selectedApps, QStringList{QStringLiteral("org.gnome.Evince")});
        QVERIFY(second.state().isCustom);
        QCOMPARE(second.deleteTitle(0), QStringLiteral("Delete \"Reading\"?"));
        QVERIFY(second.deletePreset(0));
        QVERIFY(!second.deletePreset(0));
        QCOMPARE(PresetStore(m_prefs.get()).read().size(), 0);
        QVERIFY(second.state().showBookmark());
    }

    void textsByMode() {
        SessionSetupModel start(m_prefs.get(), false);
        QCOMPARE(start.state().title(), QStringLiteral("Start Deep Session"));
        QCOMPARE(start.state().subtitle(), QStringLiteral("Set your intention and lock in."));
        QCOMPARE(start.state().mainButtonText(), QStringLiteral("Begin"));
        SessionSetupModel preset(m_prefs.get(), true);
        QCOMPARE(preset.state().title(), QStringLiteral("New Preset"));
        QCOMPARE(preset.state().subtitle(), QStringLiteral("Configure and save a preset."));
        QCOMPARE(preset.state().mainButtonText(), QStringLiteral("Save Preset"));
        QVERIFY(!preset.state().showBookmark());
    }

    void sections_data() {
        QTest::addColumn<QStringList>("selected");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("rows");

        // Installed in this order; "slack" and "code" run.
        QTest::addRow("nothing chosen")
            << QStringList{} << ""
            << QStringList{"RUNNING:code*", "RUNNING:slack*", "ALL APPS:firefox",
                           "ALL APPS:org.gnome.Terminal"};
        QTest::addRow("a running app chosen shows in SELECTED only, with its dot")
            << QStringList{"slack", "firefox"} << ""
            << QStringList{"SELECTED:firefox", "SELECTED:slack*", "RUNNING:code*",
                           "ALL APPS:org.gnome.Terminal"};
        QTest::addRow("search by display name, any case")
            << QStringList{} << "CODE" << QStringList{"RUNNING:code*"};
        QTest::addRow("the id is not searched") << QStringList{} << "gnome" << QStringList{};
        QTest::addRow("a chosen app not installed adds no row")
            << QStringList{"ghost"} << "term" << QStringList{"ALL APPS:org.gnome.Terminal"};
    }

    void sections() {
        QFETCH(QStringList, selected);
        QFETCH(QString, query);
        const QList<AppEntry> installed = apps({"code=Visual Studio Code", "firefox=Firefox",
                                                "slack=Slack", "org.gnome.Terminal=Terminal"});
        QTEST(layout(SetupRules::arrange(installed, selected,
                                         {QStringLiteral("slack"), QStringLiteral("code")}, query)),
              "rows");
    }

    // The panel's rows follow each choice by moving one row, and always equal the arrangement.
    void choicesMoveRows_data() {
        QTest::addColumn<QStringList>("toggles");
        QTest::addRow("choose from the bottom") << QStringList{"e"};
        QTest::addRow("choose, then unchoose") << QStringList{"c", "c"};
        QTest::addRow("several") << QStringList{"e", "a", "d", "a", "b", "e"};
        QTest::addRow("a running one") << QStringList{"b", "d", "b"};
        QTest::addRow("not installed") << QStringList{"zzz"};
    }

    void choicesMoveRows() {
        FakeHost host;
        host.answer(
            kTracking, QStringLiteral("indexAllApps"),
            Value::parse(J("[['a','A'],['b','B'],['c','C'],['d','D'],['e','E']]").toStdString()));
        host.answer(kTracking, QStringLiteral("getRunningAppBundleIds"),
                    Value::parse(J("['b']").toStdString()));
        host.answer(kTracking, QStringLiteral("getAppSupportPath"), m_dir->path().toStdString());
        pelto::data::TrackingPlatform platform(&host);
        pelto::services::AppIndexService index(&platform);

        SessionSetupModel model(m_prefs.get(), false);
        QCoro::waitFor(model.loadApps(&index));
        QSignalSpy resets(model.apps(), &QAbstractItemModel::modelReset);
        QFETCH(QStringList, toggles);
        for (const QString &id : toggles) {
            model.toggleApp(id);
            QCOMPARE(modelLayout(*model.apps()),
                     layout(SetupRules::arrange(model.installedApps(), model.state().selectedApps,
                                                {QStringLiteral("b")}, QString())));
        }
        QCOMPARE(resets.size(), 0);
    }

    void loadsTheApplicationLists() {
        const QString support = m_dir->filePath(QStringLiteral("support"));
        QVERIFY(QDir().mkpath(support + QStringLiteral("/app_icons")));
        QFile icon(support + QStringLiteral("/app_icons/code.png"));
        QVERIFY(icon.open(QIODevice::WriteOnly));
        icon.close();
        FakeHost host;
        host.answer(
            kTracking, QStringLiteral("indexAllApps"),
            Value::parse(
                J("[['code','Visual Studio Code'],['../app_icons/code','Sly']]").toStdString()));
        host.answer(kTracking, QStringLiteral("getRunningAppBundleIds"), Value::parse("[]"));
        host.answer(kTracking, QStringLiteral("getAppSupportPath"), support.toStdString());
        pelto::data::TrackingPlatform platform(&host);
        pelto::services::AppIndexService index(&platform);

        SessionSetupModel model(m_prefs.get(), false);
        QVERIFY(model.state().loadingApps);
        QVERIFY(!model.state().showAppPanel());
        QCOMPARE(model.state().maxWidth(), 380);
        QCoro::waitFor(model.loadApps(&index));
        QVERIFY(model.state().showAppPanel());
        QCOMPARE(model.state().maxWidth(), 620);
        QCOMPARE(model.apps()->rowCount(), 2);
        const auto url = [&](const QString &id) {
            for (int i = 0; i < model.apps()->rowCount(); ++i) {
                const QModelIndex row = model.apps()->index(i);
                if (row.data(SetupAppListModel::BundleIdRole).toString() == id)
                    return row.data(SetupAppListModel::IconUrlRole).toUrl();
            }
            return QUrl(QStringLiteral("missing:"));
        };
        QCOMPARE(url(QStringLiteral("code")),
                 QUrl::fromLocalFile(support + QStringLiteral("/app_icons/code.png")));
        // An id that climbs out of the folder gets the generic tile, though the file exists.
        QCOMPARE(url(QStringLiteral("../app_icons/code")), QUrl());
    }

    void panelFailures_data() {
        QTest::addColumn<bool>("withIndex");
        QTest::addColumn<QString>("installed"); // the host's answer to indexAllApps
        QTest::addColumn<bool>("loading");
        QTest::addColumn<bool>("panel");

        QTest::addRow("no index") << false << "" << false << false;
        QTest::addRow("a broken pair fails the list") << true << J("[['code']]") << true << false;
        QTest::addRow("nothing installed") << true << "[]" << false << false;
    }

    void panelFailures() {
        QFETCH(bool, withIndex);
        QFETCH(QString, installed);
        FakeHost host;
        if (!installed.isEmpty())
            host.answer(kTracking, QStringLiteral("indexAllApps"),
                        Value::parse(installed.toStdString()));
        host.answer(kTracking, QStringLiteral("getAppSupportPath"), m_dir->path().toStdString());
        pelto::data::TrackingPlatform platform(&host);
        pelto::services::AppIndexService index(&platform);
        SessionSetupModel model(m_prefs.get(), false);
        QCoro::waitFor(model.loadApps(withIndex ? &index : nullptr));
        QTEST(model.state().loadingApps, "loading");
        QTEST(model.state().showAppPanel(), "panel");
        // The form works without the panel.
        QSignalSpy started(&model, &SessionSetupModel::started);
        QVERIFY(model.begin(QString()));
        QCOMPARE(started.size(), 1);
    }
};

QTEST_GUILESS_MAIN(SessionSetupModelTest)
#include "SessionSetupModelTest.moc"
