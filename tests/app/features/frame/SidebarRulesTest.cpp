#include "features/frame/SidebarRules.h"

#include <QTest>

using pelto::frame::SidebarRules;
using pelto::updater::UpdateState;

class SidebarRulesTest : public QObject {
    Q_OBJECT
private slots:
    // The host's toggle and the session, as the frame sees them over a run.
    void collapse_data() {
        QTest::addColumn<bool>("toggled");
        QTest::addColumn<bool>("session");
        QTest::addColumn<bool>("collapsed");
        QTest::addColumn<int>("panel");

        QTest::addRow("start of a run") << false << false << false << 236;
        QTest::addRow("a session narrows it") << false << true << true << 72;
        QTest::addRow("toggled during a session: still narrow") << true << true << true << 72;
        QTest::addRow("that toggle shows after the session") << true << false << true << 72;
        QTest::addRow("toggled back during a session") << false << true << true << 72;
    }

    void collapse() {
        QFETCH(bool, toggled);
        QFETCH(bool, session);
        QFETCH(bool, collapsed);
        QCOMPARE(SidebarRules::collapsed(toggled, session), collapsed);
        QTEST(SidebarRules::panelWidth(collapsed), "panel");
        QCOMPARE(SidebarRules::sidebarWidth(collapsed), collapsed ? 56 : 220);
    }

    void selection_data() {
        QTest::addColumn<QString>("location");
        QTest::addColumn<int>("selected");
        QTest::addRow("home") << "/home" << 0;
        QTest::addRow("report") << "/report" << 1;
        QTest::addRow("settings") << "/settings" << 2;
        QTest::addRow("dashboard: none") << "/dashboard" << -1;
        QTest::addRow("a trailing slash is another text") << "/home/" << -1;
        QTest::addRow("case matters") << "/Home" << -1;
        QTest::addRow("empty") << "" << -1;
    }

    void selection() {
        QFETCH(QString, location);
        QTEST(SidebarRules::selectedIndex(location), "selected");
        int count = 0;
        for (const auto &destination : SidebarRules::destinations())
            count += SidebarRules::isSelected(location, destination.route) ? 1 : 0;
        QFETCH(int, selected);
        QCOMPARE(count, selected < 0 ? 0 : 1);
    }

    void destinations() {
        const auto &list = SidebarRules::destinations();
        QCOMPARE(list.size(), 3);
        QCOMPARE(list.at(0).label, QStringLiteral("Home"));
        QCOMPARE(list.at(1).label, QStringLiteral("Your Journey"));
        QCOMPARE(list.at(1).route, QStringLiteral("/report"));
        QCOMPARE(list.at(2).label, QStringLiteral("Settings"));
        QCOMPARE(list.at(2).color, QColor(0xFF8B8B9E));
    }

    void updateBanner_data() {
        QTest::addColumn<bool>("ready");
        QTest::addColumn<bool>("dismissed");
        QTest::addColumn<bool>("collapsed");
        QTest::addColumn<bool>("shown");
        QTest::addRow("nothing ready") << false << false << false << false;
        QTest::addRow("ready, expanded") << true << false << false << true;
        QTest::addRow("ready, collapsed") << true << false << true << false;
        QTest::addRow("ready, dismissed") << true << true << false << false;
    }

    void updateBanner() {
        QFETCH(bool, ready);
        QFETCH(bool, dismissed);
        QFETCH(bool, collapsed);
        UpdateState update;
        update.updateReady = ready;
        update.dismissed = dismissed;
        QTEST(SidebarRules::showUpdateBanner(update, collapsed), "shown");
    }

    void profileAndVeil() {
        QCOMPARE(SidebarRules::profileName(QString()), QStringLiteral("User"));
        QCOMPARE(SidebarRules::profileName(QStringLiteral("Ana")), QStringLiteral("Ana"));
        QCOMPARE(SidebarRules::veilOpacity(0.4), 0.34);
    }
};

QTEST_GUILESS_MAIN(SidebarRulesTest)
#include "SidebarRulesTest.moc"
