#include "features/home/HomeRules.h"
#include "features/home/GoalPickerController.h"
#include "features/home/RollingTimeModel.h"

#include <QSignalSpy>
#include <QTest>

#include <limits>

using pelto::domain::DeepSessionState;
using pelto::home::GoalPickerController;
using pelto::home::HomeRules;
using pelto::home::RollingTimeModel;

Q_DECLARE_METATYPE(HomeRules::GaugeColor)

namespace {

DeepSessionState session(int durationSeconds, int elapsedSeconds) {
    DeepSessionState s;
    s.isActive = true;
    s.durationSeconds = durationSeconds;
    s.elapsedSeconds = elapsedSeconds;
    return s;
}

} // namespace

class HomeRulesTest : public QObject {
    Q_OBJECT
private slots:
    void timeTexts_data() {
        QTest::addColumn<qint64>("value");
        QTest::addColumn<QString>("minutesLarge"); // value as minutes
        QTest::addColumn<QString>("elapsed");      // value as seconds

        QTest::addRow("zero") << qint64(0) << "0:00"
                              << "00:00";
        QTest::addRow("nine") << qint64(9) << "0:09"
                              << "00:09";
        QTest::addRow("an hour less one") << qint64(59) << "0:59"
                                          << "00:59";
        QTest::addRow("95") << qint64(95) << "1:35"
                            << "01:35";
        QTest::addRow("750") << qint64(750) << "12:30"
                             << "12:30";
        QTest::addRow("6000") << qint64(6000) << "100:00"
                              << "100:00";
        QTest::addRow("negative reads as zero") << qint64(-5) << "0:00"
                                                << "00:00";
    }

    void timeTexts() {
        QFETCH(qint64, value);
        QTEST(HomeRules::formatMinutesLarge(value), "minutesLarge");
        QTEST(HomeRules::formatElapsed(value), "elapsed");
    }

    void todayMinutes_data() {
        QTest::addColumn<bool>("known");
        QTest::addColumn<qint64>("finished");
        QTest::addColumn<bool>("active");
        QTest::addColumn<int>("elapsed");
        QTest::addColumn<qint64>("minutes");

        QTest::addRow("loading counts 0") << false << qint64(0) << false << 0 << qint64(0);
        QTest::addRow("finished only, remainder dropped")
            << true << qint64(3599) << false << 0 << qint64(59);
        QTest::addRow("plus the running session")
            << true << qint64(1500) << true << 90 << qint64(26);
        QTest::addRow("loading, a session running")
            << false << qint64(0) << true << 125 << qint64(2);
        QTest::addRow("an ended session's seconds do not count")
            << true << qint64(600) << false << 900 << qint64(10);
    }

    void todayMinutes() {
        QFETCH(bool, known);
        QFETCH(qint64, finished);
        QFETCH(bool, active);
        QFETCH(int, elapsed);
        DeepSessionState s;
        s.isActive = active;
        s.elapsedSeconds = elapsed;
        QTEST(HomeRules::todayMinutes(known ? std::optional<qint64>(finished) : std::nullopt, s),
              "minutes");
    }

    void gauge_data() {
        QTest::addColumn<bool>("active");
        QTest::addColumn<qint64>("todayMinutes");
        QTest::addColumn<int>("goal");
        QTest::addColumn<int>("duration");
        QTest::addColumn<int>("elapsed");
        QTest::addColumn<double>("progress");
        QTest::addColumn<HomeRules::GaugeColor>("color");

        using C = HomeRules::GaugeColor;
        QTest::addRow("no deep work: only the track")
            << false << qint64(0) << 20 << 0 << 0 << 0.0 << C::Orange;
        QTest::addRow("halfway") << false << qint64(10) << 20 << 0 << 0 << 0.5 << C::Orange;
        QTest::addRow("goal reached") << false << qint64(20) << 20 << 0 << 0 << 1.0 << C::Success;
        QTest::addRow("above the goal: full")
            << false << qint64(45) << 20 << 0 << 0 << 1.0 << C::Success;
        QTest::addRow("a goal of 0 counts as reached")
            << false << qint64(0) << 0 << 0 << 0 << 1.0 << C::Success;
        QTest::addRow("a negative goal counts as reached")
            << false << qint64(3) << -20 << 0 << 0 << 1.0 << C::Success;
        QTest::addRow("session of 25 at 12:30")
            << true << qint64(0) << 20 << 1500 << 750 << 0.5 << C::Accent;
        QTest::addRow("session without a length")
            << true << qint64(0) << 20 << 0 << 30 << 0.0 << C::Accent;
    }

    void gauge() {
        QFETCH(bool, active);
        QFETCH(qint64, todayMinutes);
        QFETCH(int, goal);
        QFETCH(int, duration);
        QFETCH(int, elapsed);
        const double progress = active ? HomeRules::sessionProgress(session(duration, elapsed))
                                       : HomeRules::idleProgress(todayMinutes, goal);
        QTEST(progress, "progress");
        QTEST(HomeRules::gaugeColor(active, progress), "color");
    }

    void texts() {
        QCOMPARE(HomeRules::goalLine(20), QStringLiteral("of your 20 min goal"));
        QCOMPARE(HomeRules::sessionTitle(std::nullopt), QStringLiteral("Deep Session"));
        QCOMPARE(HomeRules::sessionTitle(QString()), QStringLiteral("Deep Session"));
        QCOMPARE(HomeRules::sessionTitle(QStringLiteral("Write")), QStringLiteral("Write"));
        QCOMPARE(HomeRules::displayName(QString()), QStringLiteral("Focus Hero"));
        QCOMPARE(HomeRules::displayName(QStringLiteral("Ana")), QStringLiteral("Ana"));
    }

    void sizes() {
        QCOMPARE(HomeRules::gaugeWidth(500), 425.0);
        QCOMPARE(HomeRules::gaugeWidth(1000), 650.0);
        QCOMPARE(HomeRules::gaugeWidth(-10), 0.0);
        QCOMPARE(HomeRules::focusCardSide(300), 300.0);
        QCOMPARE(HomeRules::focusCardSide(600), 450.0);
        QCOMPARE(HomeRules::focusCardSide(1000), 550.0);
    }

    void banner_data() {
        constexpr qint64 hour = 60 * 60 * 1000;
        constexpr qint64 now = 1'800'000'000'000;
        QTest::addColumn<bool>("stored");
        QTest::addColumn<qint64>("dismissedAt");
        QTest::addColumn<qint64>("now");
        QTest::addColumn<bool>("hidden");

        QTest::addRow("never dismissed") << false << qint64(0) << now << false;
        QTest::addRow("just now") << true << now << now << true;
        QTest::addRow("6 days 23 hours ago") << true << now - (6 * 24 + 23) * hour << now << true;
        QTest::addRow("7 whole days ago") << true << now - 7 * 24 * hour << now << false;
        QTest::addRow("a moment ahead (clock set back)") << true << now + hour << now << true;
        QTest::addRow("the earliest moment there is")
            << true << std::numeric_limits<qint64>::min() << now << false;
    }

    void banner() {
        QFETCH(bool, stored);
        QFETCH(qint64, dismissedAt);
        QFETCH(qint64, now);
        QTEST(HomeRules::bannerDismissed(stored ? std::optional<qint64>(dismissedAt) : std::nullopt,
                                         now),
              "hidden");
    }

    void goalLabels_data() {
        QTest::addColumn<int>("minutes");
        QTest::addColumn<QString>("label");
        QTest::addRow("5") << 5 << "5 min";
        QTest::addRow("59") << 59 << "59 min";
        QTest::addRow("60") << 60 << "1 hr";
        QTest::addRow("90") << 90 << "1 hr 30 min";
        QTest::addRow("120") << 120 << "2 hr";
        QTest::addRow("23") << 23 << "23 min";
        QTest::addRow("180") << 180 << "3 hr";
    }

    void goalLabels() {
        QFETCH(int, minutes);
        QTEST(HomeRules::goalLabel(minutes), "label");
    }

    void goalOptions() {
        const QList<int> &options = HomeRules::goalOptions();
        QCOMPARE(options.size(), 36);
        QCOMPARE(options.first(), 5);
        QCOMPARE(options.last(), 180);
        QCOMPARE(options.at(3), 20);
    }

    // The wheel reports where it stands, also right after it was placed; only a turn to
    // another item changes the goal.
    void goalPicker_data() {
        QTest::addColumn<int>("goal");
        QTest::addColumn<QList<int>>("turns");
        QTest::addColumn<int>("startIndex");
        QTest::addColumn<int>("chosen");

        QTest::addRow("a goal among the options") << 20 << QList<int>{} << 3 << 20;
        QTest::addRow("placed on its own item") << 20 << QList<int>{3} << 3 << 20;
        QTest::addRow("23: the wheel on 5 min keeps 23") << 23 << QList<int>{} << 0 << 23;
        QTest::addRow("23: the wheel reporting its first item keeps 23")
            << 23 << QList<int>{0, 0} << 0 << 23;
        QTest::addRow("23: turned away and back picks 5") << 23 << QList<int>{1, 0} << 0 << 5;
        QTest::addRow("turned to 90") << 20 << QList<int>{17} << 3 << 90;
        QTest::addRow("beyond the wheel: ignored") << 20 << QList<int>{36, -1} << 3 << 20;
    }

    void goalPicker() {
        QFETCH(int, goal);
        QFETCH(QList<int>, turns);
        GoalPickerController picker(goal);
        QTEST(picker.state().wheelIndex, "startIndex");
        QCOMPARE(picker.state().selected, goal);
        QCOMPARE(picker.state().label(), HomeRules::goalLabel(goal));
        for (int index : turns)
            picker.turnTo(index);
        QSignalSpy confirmed(&picker, &GoalPickerController::confirmed);
        QFETCH(int, chosen);
        QCOMPARE(picker.confirm(), chosen);
        QCOMPARE(confirmed.size(), 1);
        QCOMPARE(confirmed.first().first().toInt(), chosen);
    }

    void rollingDigits_data() {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QList<int>>("rolled");   // positions that roll
        QTest::addColumn<QList<int>>("previous"); // the digit each rolling position rolls from

        QTest::addRow("9:59 to 10:00 rolls the first and fourth")
            << "9:59"
            << "10:00" << QList<int>{0, 3} << QList<int>{9, 9};
        QTest::addRow("a tick") << "00:09"
                                << "00:10" << QList<int>{3, 4} << QList<int>{0, 9};
        QTest::addRow("99:59 to 100:00") << "99:59"
                                         << "100:00" << QList<int>{0, 1, 4} << QList<int>{9, 9, 9};
        QTest::addRow("back to zero after a session")
            << "12:30"
            << "0:00" << QList<int>{0, 3} << QList<int>{1, 3};
        QTest::addRow("same text") << "1:35"
                                   << "1:35" << QList<int>{} << QList<int>{};
    }

    void rollingDigits() {
        QFETCH(QString, from);
        QFETCH(QString, to);
        RollingTimeModel model;
        model.setText(from);
        for (const RollingTimeModel::Position &pos : model.positions())
            QCOMPARE(pos.rolls, 0); // the first text shows without rolling
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        model.setText(to);
        QCOMPARE(reset.size(), 0);
        QCOMPARE(model.rowCount(), to.size());
        QFETCH(QList<int>, rolled);
        QFETCH(QList<int>, previous);
        QList<int> rolling;
        QList<int> rolledFrom;
        for (int i = 0; i < model.rowCount(); ++i) {
            const QModelIndex index = model.index(i);
            QCOMPARE(index.data(RollingTimeModel::CharacterRole).toString(), QString(to.at(i)));
            if (index.data(RollingTimeModel::RollsRole).toInt() > 0) {
                rolling << i;
                rolledFrom << index.data(RollingTimeModel::PreviousDigitRole).toInt();
            } else if (to.at(i).isDigit()) {
                QCOMPARE(index.data(RollingTimeModel::PreviousDigitRole).toInt(),
                         index.data(RollingTimeModel::DigitRole).toInt());
            }
        }
        QCOMPARE(rolling, rolled);
        QCOMPARE(rolledFrom, previous);
    }

    void rollingDigitsCountEachRoll() {
        RollingTimeModel model;
        model.setText(QStringLiteral("00:58"));
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        model.setText(QStringLiteral("00:59"));
        model.setText(QStringLiteral("01:00"));
        QCOMPARE(model.positions().at(4).rolls, 2);
        QCOMPARE(model.positions().at(4).previousDigit, 9);
        QCOMPARE(model.positions().at(0).rolls, 0);
        // One change per position that changed: 1, then 3.
        QCOMPARE(changed.size(), 4);
    }
};

QTEST_GUILESS_MAIN(HomeRulesTest)
#include "HomeRulesTest.moc"
