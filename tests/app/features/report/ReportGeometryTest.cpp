// The geometry the report's painters draw: the day bars and their hover tooltip, and the session
// graph, at ordinary and degenerate sizes.
#include "features/report/ReportGeometry.h"

#include <QtTest>

#include <cmath>

using namespace pelto::report;
using namespace pelto::report::geometry;

namespace {

bool near(double a, double b) {
    return std::abs(a - b) < 1e-6;
}

bool near(const QRectF &a, const QRectF &b) {
    return near(a.x(), b.x()) && near(a.y(), b.y()) && near(a.width(), b.width()) &&
           near(a.height(), b.height());
}

bool near(const QPointF &a, const QPointF &b) {
    return near(a.x(), b.x()) && near(a.y(), b.y());
}

QString text(const QRectF &r) {
    return QStringLiteral("(%1, %2, %3 x %4)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

#define COMPARE_RECT(actual, expected)                                                             \
    QVERIFY2(near(actual, expected), qPrintable(text(actual) + " != " + text(expected)))

// b = (693 - 69) / 24 = 26 wide bars, v = 218 - 18 = 200 high.
constexpr double kW = 693;
constexpr double kH = 218;
constexpr double kB = 26;
constexpr double kV = 200;

double leftOf(int hour) {
    return hour * (kB + 3);
}

QList<HourData> day(const QMap<int, HourData> &set) {
    QList<HourData> hours(24);
    for (auto it = set.cbegin(); it != set.cend(); ++it)
        hours[it.key()] = it.value();
    return hours;
}

ReportSession session(int seconds, const QString &status, int switches) {
    ReportSession s;
    s.startedAt = QDateTime(QDate(2026, 6, 10), QTime(9, 0));
    s.elapsedSeconds = seconds;
    s.durationSeconds = seconds;
    s.status = status;
    s.switchCount = switches;
    return s;
}

// A stand-in for the font: every character 0.6 of the size wide.
double fixedWidth(const QString &text, double size) {
    return 0.6 * size * double(text.size());
}

// Why two labels of `labels` overlap or one leaves the canvas, or empty when none does.
QString crowding(const QList<PlacedLabel> &labels, double width, const TextWidth &measure) {
    struct Box {
        QString text;
        double left, right, top, bottom;
    };
    QList<Box> boxes;
    for (const PlacedLabel &l : labels) {
        const double w = measure(l.text, l.size);
        double left = l.x;
        if (l.anchor == PlacedLabel::Anchor::Center)
            left -= w / 2;
        else if (l.anchor == PlacedLabel::Anchor::End)
            left -= w;
        boxes.append({l.text, left, left + w, l.y, l.y + l.size});
    }
    for (qsizetype i = 0; i < boxes.size(); ++i) {
        const Box &a = boxes[i];
        if (a.left < 0 || a.right > width)
            return QStringLiteral("\"%1\" leaves the canvas").arg(a.text);
        for (qsizetype j = i + 1; j < boxes.size(); ++j) {
            const Box &b = boxes[j];
            if (a.top < b.bottom && b.top < a.bottom && a.left < b.right + kLabelGap &&
                b.left < a.right + kLabelGap)
                return QStringLiteral("\"%1\" and \"%2\" overlap").arg(a.text, b.text);
        }
    }
    return {};
}

QStringList labelTexts(const QList<PlacedLabel> &labels) {
    QStringList out;
    for (const PlacedLabel &l : labels)
        out << l.text;
    return out;
}

} // namespace

class ReportGeometryTest : public QObject {
    Q_OBJECT

private slots:
    void barFill_data() {
        QTest::addColumn<HourData>("hour");
        QTest::addColumn<QRectF>("fragmented"); // empty: not drawn
        QTest::addColumn<bool>("roundTop");
        QTest::addColumn<QRectF>("focus");
        const double x = leftOf(9);
        QTest::addRow("30 focus and 30 fragmented fill the bar, halves")
            << HourData{30, 30, 0, 0} << QRectF(x, 100, kB, 100) << false << QRectF(x, 0, kB, 101);
        QTest::addRow("over 60 minutes fills the bar and no more")
            << HourData{50, 20, 0, 0} << QRectF(x, 200 - 400.0 / 7, kB, 400.0 / 7) << false
            << QRectF(x, 0, kB, 200 - 400.0 / 7 + 1);
        QTest::addRow("fragmented alone has a rounded top")
            << HourData{0, 15, 0, 0} << QRectF(x, 150, kB, 50) << true << QRectF();
        QTest::addRow("focus alone is not extended")
            << HourData{6, 0, 0, 0} << QRectF() << false << QRectF(x, 180, kB, 20);
    }

    void barFill() {
        QFETCH(HourData, hour);
        QFETCH(QRectF, fragmented);
        QFETCH(bool, roundTop);
        QFETCH(QRectF, focus);
        const DayBarGeometry g = dayBars(day({{9, hour}}), kW, kH, -1, -1);
        QCOMPARE(g.bars.size(), 24);
        QCOMPARE(g.barWidth, kB);
        QCOMPARE(g.barBottom, kV);
        const DayBar &bar = g.bars[9];
        QVERIFY(!bar.offScreen);
        QCOMPARE(bar.fragmented.has_value(), !fragmented.isEmpty());
        if (bar.fragmented) {
            COMPARE_RECT(*bar.fragmented, fragmented);
            QCOMPARE(bar.fragmentedRoundTop, roundTop);
        }
        QCOMPARE(bar.focus.has_value(), !focus.isEmpty());
        if (bar.focus)
            COMPARE_RECT(*bar.focus, focus);
    }

    void halfPixelIsNotDrawnButIsNotOffScreen() {
        // A bar area 30 high: 1 minute is half a pixel.
        const DayBarGeometry g = dayBars(day({{4, HourData{0, 1, 0, 0}}}), kW, 48, -1, -1);
        QCOMPARE(g.barBottom, 30.0);
        QVERIFY(!g.bars[4].fragmented);
        QVERIFY(!g.bars[4].focus);
        QVERIFY(!g.bars[4].offScreen);
        QVERIFY(g.bars[5].offScreen);
    }

    void offScreen_data() {
        QTest::addColumn<int>("currentHour");
        QTest::addColumn<int>("trackedFromHour");
        QTest::addColumn<QList<int>>("offScreenHours");
        QList<int> all;
        for (int h = 0; h < 24; ++h) {
            if (h != 7 && h != 12)
                all << h;
        }
        QTest::addRow("an earlier day") << -1 << 0 << all;
        QTest::addRow("today at 10") << 10 << 0 << QList<int>{0, 1, 2, 3, 4, 5, 6, 8, 9};
        QTest::addRow("today at midnight") << 0 << 0 << QList<int>{};
        // The agent's first record came at 9: the hours before it were not watched.
        QTest::addRow("the agent's first day, at 11") << 11 << 9 << QList<int>{9, 10};
        QTest::addRow("the agent's first day, over") << -1 << 20 << QList<int>{20, 21, 22, 23};
        QTest::addRow("a day before the agent") << -1 << 24 << QList<int>{};
    }

    void offScreen() {
        QFETCH(int, currentHour);
        QFETCH(int, trackedFromHour);
        QFETCH(QList<int>, offScreenHours);
        // Hour 7 had activity but no minutes; hour 12 had focus.
        const QList<HourData> hours = day({{7, HourData{0, 0, 0, 3}}, {12, HourData{5, 0, 0, 5}}});
        const DayBarGeometry g = dayBars(hours, kW, kH, currentHour, -1, trackedFromHour);
        QList<int> painted;
        QList<int> tipped;
        for (int h = 0; h < 24; ++h) {
            if (g.bars[h].offScreen) {
                painted << h;
                COMPARE_RECT(*g.bars[h].offScreen, QRectF(leftOf(h), 0, kB, kV));
            }
            if (tooltipRows(hours[h], h, currentHour, trackedFromHour)
                    .contains(TooltipRow{TooltipRow::Kind::OffScreen, 60}))
                tipped << h;
        }
        // The painter and the tooltip agree on every hour.
        QCOMPARE(painted, offScreenHours);
        QCOMPARE(tipped, offScreenHours);
    }

    void markersAndLabels() {
        const DayBarGeometry g = dayBars(day({}), kW, kH, 10, 23);
        COMPARE_RECT(*g.bars[23].hoverOutline, QRectF(leftOf(23) - 1, -1, kB + 2, kV + 2));
        COMPARE_RECT(*g.bars[10].currentMarker, QRectF(leftOf(10), kV - 2, kB, 2));
        QCOMPARE(g.bars[0].backgroundOpacity, 0.1);
        QCOMPARE(g.bars[5].backgroundOpacity, 0.1);
        QCOMPARE(g.bars[6].backgroundOpacity, 0.22);
        QCOMPARE(g.bars[22].backgroundOpacity, 0.22);
        QCOMPARE(g.bars[23].backgroundOpacity, 0.1);
        COMPARE_RECT(g.bars[23].background, QRectF(leftOf(23), 0, kB, kV));
        // The last bar ends at the right edge.
        QCOMPARE(g.bars[23].background.right(), kW);
        QCOMPARE(labelTexts(g.labels),
                 (QStringList{"12am", "3am", "6am", "9am", "12pm", "3pm", "6pm", "9pm"}));
        QCOMPARE(g.labels[7].x, leftOf(21) + kB / 2);
        QCOMPARE(g.labels[7].y, kV + 4);
        QCOMPARE(g.labels[7].anchor, PlacedLabel::Anchor::Center);
    }

    void degenerateSizesDrawNothing_data() {
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("height");
        QTest::addRow("zero width") << 0.0 << kH;
        QTest::addRow("narrower than the gaps") << 60.0 << kH;
        QTest::addRow("exactly the gaps") << 69.0 << kH;
        QTest::addRow("zero height") << kW << 0.0;
        QTest::addRow("only the label band") << kW << 18.0;
        QTest::addRow("negative") << -10.0 << -10.0;
        QTest::addRow("not a number") << std::nan("") << kH;
    }

    void degenerateSizesDrawNothing() {
        QFETCH(double, width);
        QFETCH(double, height);
        const DayBarGeometry g = dayBars(day({{3, HourData{20, 20, 1, 40}}}), width, height, 5, 3);
        QVERIFY(g.bars.isEmpty());
        QVERIFY(g.labels.isEmpty());
        QVERIFY(!(g.barWidth > 0)); // nothing divides by it
        QVERIFY(
            !sessionGraph(session(1500, QStringLiteral("completed"), 2), width, fixedWidth).empty ==
            (width > 48));
    }

    void hourAt_data() {
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("width");
        QTest::addColumn<int>("hour");
        QTest::addRow("left edge") << 0.0 << 480.0 << 0;
        QTest::addRow("inside the first hour") << 19.9 << 480.0 << 0;
        QTest::addRow("second hour") << 20.0 << 480.0 << 1;
        QTest::addRow("last pixel") << 479.9 << 480.0 << 23;
        QTest::addRow("right edge clamps") << 480.0 << 480.0 << 23;
        QTest::addRow("left of the area clamps") << -5.0 << 480.0 << 0;
        QTest::addRow("no width") << 10.0 << 0.0 << -1;
    }

    void hourAt() {
        QFETCH(double, x);
        QFETCH(double, width);
        QFETCH(int, hour);
        QCOMPARE(geometry::hourAt(x, width), hour);
    }

    void tooltipLeft_data() {
        QTest::addColumn<double>("hoverX");
        QTest::addColumn<double>("areaWidth");
        QTest::addColumn<double>("left");
        QTest::addRow("first hour: left edge") << 10.0 << 480.0 << 0.0;
        QTest::addRow("follows the pointer") << 240.0 << 480.0 << 166.0;
        QTest::addRow("hour 23: inside at the right") << 470.0 << 480.0 << 332.0;
        QTest::addRow("exactly as wide as the box") << 100.0 << 148.0 << 0.0;
        QTest::addRow("narrower than the box: left edge, never past it") << 90.0 << 100.0 << 0.0;
        QTest::addRow("no width") << 0.0 << 0.0 << 0.0;
    }

    void tooltipLeft() {
        QFETCH(double, hoverX);
        QFETCH(double, areaWidth);
        QFETCH(double, left);
        QCOMPARE(geometry::tooltipLeft(hoverX, areaWidth), left);
    }

    void tooltipContent_data() {
        QTest::addColumn<int>("hour");
        QTest::addColumn<HourData>("data");
        QTest::addColumn<int>("currentHour");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QList<TooltipRow>>("rows");
        using K = TooltipRow::Kind;
        QTest::addRow("midnight, earlier day, empty")
            << 0 << HourData{} << -1 << QStringLiteral("12 AM \u2013 1 AM")
            << QList<TooltipRow>{{K::OffScreen, 60}};
        QTest::addRow("today, after the current hour")
            << 11 << HourData{} << 9 << QStringLiteral("11 AM \u2013 12 PM") << QList<TooltipRow>{};
        QTest::addRow("today, the current hour")
            << 9 << HourData{} << 9 << QStringLiteral("9 AM \u2013 10 AM") << QList<TooltipRow>{};
        QTest::addRow("both kinds")
            << 23 << HourData{20, 15, 3, 40} << -1 << QStringLiteral("11 PM \u2013 12 AM")
            << QList<TooltipRow>{{K::Focus, 20}, {K::Fragmented, 15}};
        QTest::addRow("noon") << 12 << HourData{0, 0, 0, 12} << -1
                              << QStringLiteral("12 PM \u2013 1 PM") << QList<TooltipRow>{};
    }

    void tooltipContent() {
        QFETCH(int, hour);
        QFETCH(HourData, data);
        QFETCH(int, currentHour);
        QFETCH(QString, label);
        QFETCH(QList<TooltipRow>, rows);
        QCOMPARE(hourRangeLabel(hour), label);
        QCOMPARE(tooltipRows(data, hour, currentHour), rows);
    }

    void flatGraphs_data() {
        QTest::addColumn<QString>("status");
        QTest::addColumn<int>("seconds");
        QTest::addColumn<QString>("endLabel");
        QTest::addColumn<PlacedLabel::Tone>("tone");
        QTest::addRow("completed 25 minutes")
            << "completed" << 1500 << QStringLiteral("done \u2713") << PlacedLabel::Tone::Success;
        QTest::addRow("cancelled") << "cancelled" << 600 << "quit" << PlacedLabel::Tone::Orange;
        QTest::addRow("20 seconds")
            << "completed" << 20 << QStringLiteral("done \u2713") << PlacedLabel::Tone::Success;
    }

    void flatGraphs() {
        QFETCH(QString, status);
        QFETCH(int, seconds);
        QFETCH(QString, endLabel);
        QFETCH(PlacedLabel::Tone, tone);
        const SessionGraphGeometry g = sessionGraph(session(seconds, status, 0), 340, fixedWidth);
        QVERIFY(!g.empty);
        QCOMPARE(g.baselineFrom, QPointF(24, 58));
        QCOMPARE(g.baselineTo, QPointF(316, 58));
        QCOMPARE(g.path, (QList<PathElement>{{PathElement::Kind::Move, {QPointF(24, 58)}},
                                             {PathElement::Kind::Line, {QPointF(316, 58)}}}));
        QCOMPARE(labelTexts(g.labels), (QStringList{"start", endLabel}));
        const PlacedLabel &end = g.labels.last();
        QCOMPARE(end.anchor, PlacedLabel::Anchor::End);
        QCOMPARE(end.x, 316.0);
        QCOMPARE(end.y, 66.0);
        QCOMPARE(end.tone, tone);
        QCOMPARE(end.opacity, 0.78);
    }

    void cancelledWithTwoSwitches() {
        // 40 minutes over 400 px: 10 px a minute; humps at 13.33 (urge) and 26.67 (quit).
        const SessionGraphGeometry g = sessionGraph(session(2400, "cancelled", 2), 448, fixedWidth);
        const QList<PathElement> &p = g.path;
        QCOMPARE(p.size(), 7);
        const double urge = 24 + 400.0 / 3;
        QVERIFY(near(p[1].points[0], QPointF(urge - 9, 58)));
        QVERIFY(near(p[2].points[0], QPointF(urge - 9 * 0.45, 58)));
        QVERIFY(near(p[2].points[1], QPointF(urge - 9 * 0.15, 30)));
        QVERIFY(near(p[2].points[2], QPointF(urge, 30)));
        QVERIFY(near(p[3].points[2], QPointF(urge + 9, 58)));
        // The quit hump: plateau 400/3 × 0.26 px, rise 16 px; the line stays up to the end.
        const double quit = 24 + 800.0 / 3;
        const double half = 400.0 / 3 * 0.26 / 2;
        QVERIFY(near(p[4].points[0], QPointF(quit - half - 16, 58)));
        QVERIFY(near(p[5].points[2], QPointF(quit - half, 18)));
        QCOMPARE(p[6].kind, PathElement::Kind::Line);
        QVERIFY(near(p[6].points[0], QPointF(424, 18)));
        QCOMPARE(labelTexts(g.labels), (QStringList{"start", "+13m", "urge", "refocused", "quit"}));
        QVERIFY(near(g.labels[1].x, urge));
        QCOMPARE(g.labels[1].y, 19.0);
        QVERIFY(near(g.labels[2].x, urge - 9 - 3));
        QCOMPARE(g.labels[2].anchor, PlacedLabel::Anchor::End);
        QVERIFY(near(g.labels[3].x, urge + 9 + 3));
        QVERIFY(near(g.labels[4].x, (quit - half - 16 + 424) / 2));
        QCOMPARE(g.labels[4].y, 5.0);
        QCOMPARE(g.labels[4].tone, PlacedLabel::Tone::Orange);
    }

    void completedWithEightSwitches() {
        // 60 minutes over 600 px: humps at 10, 20, 30, 40 and 50 minutes.
        const SessionGraphGeometry g = sessionGraph(session(3600, "completed", 8), 648, fixedWidth);
        QCOMPARE(labelTexts(g.labels),
                 (QStringList{"start", "+10m", "urge", "refocused", "break  +20m", "+30m", "urge",
                              "refocused", "break  +40m", "+50m +3", "urge", "refocused",
                              QStringLiteral("done \u2713")}));
        // urge, break, urge, break, urge peaks; then back to the baseline and on to the end.
        QList<double> peaks;
        for (const PathElement &e : g.path) {
            if (e.kind == PathElement::Kind::Cubic && e.points[2].y() < 58)
                peaks << e.points[2].y();
        }
        QCOMPARE(peaks, (QList<double>{30, 18, 30, 18, 30}));
        QVERIFY(near(g.path.last().points[0], QPointF(624, 58)));
        // A break hump's plateau: min(10 min × 10 px × 0.26, 44) = 26 px, centred on 20 min.
        const double centre = 24 + 200;
        QVERIFY(near(g.labels[4].x, centre));
        bool plateau = false;
        for (const PathElement &e : g.path)
            plateau |=
                e.kind == PathElement::Kind::Line && near(e.points[0], QPointF(centre + 13, 18));
        QVERIFY(plateau);
    }

    // Narrow graphs keep the labels that matter, shortened where that makes them fit, and
    // never two on top of each other or off the canvas. The session tile's graph is 312 wide.
    void labelsNeverOverlap_data() {
        QTest::addColumn<int>("seconds");
        QTest::addColumn<QString>("status");
        QTest::addColumn<int>("switches");
        QTest::addColumn<double>("width");
        QTest::addColumn<QStringList>("labels");
        QTest::addRow("8 switches in a tile: refocused shortened, start and one left out")
            << 3600 << "completed" << 8 << 312.0
            << QStringList{"+10m", "urge",        "back",    "break  +20m", "+30m",       "urge",
                           "back", "break  +40m", "+50m +3", "urge",        "done \u2713"};
        QTest::addRow("8 switches on 200: the second break shortened")
            << 3600 << "completed" << 8 << 200.0
            << QStringList{"+10m", "urge",    "break  +20m", "+30m",       "urge",
                           "+40m", "+50m +3", "urge",        "done \u2713"};
        QTest::addRow("2 switches in a tile: everything fits")
            << 2400 << "cancelled" << 2 << 312.0
            << QStringList{"start", "+13m", "urge", "refocused", "quit"};
        QTest::addRow("5 switches on 120")
            << 1200 << "completed" << 5 << 120.0
            << QStringList{"+3m", "urge", "break  +7m", "+10m", "urge", "+17m", "done \u2713"};
        QTest::addRow("no switch on 50: only the tick")
            << 1500 << "completed" << 0 << 50.0 << QStringList{"\u2713"};
    }

    void labelsNeverOverlap() {
        QFETCH(int, seconds);
        QFETCH(QString, status);
        QFETCH(int, switches);
        QFETCH(double, width);
        QFETCH(QStringList, labels);
        const SessionGraphGeometry g =
            sessionGraph(session(seconds, status, switches), width, fixedWidth);
        QCOMPARE(crowding(g.labels, width, fixedWidth), QString());
        QCOMPARE(labelTexts(g.labels), labels);
    }

    // Wherever the humps fall, from a tile down to a sliver, no two labels meet.
    void labelsNeverOverlapAtAnyWidth() {
        for (const int switches : {1, 2, 3, 5, 8}) {
            for (const QString &status :
                 {QStringLiteral("completed"), QStringLiteral("cancelled")}) {
                for (double width = 49; width <= 700; width += 7) {
                    const SessionGraphGeometry g =
                        sessionGraph(session(2700, status, switches), width, fixedWidth);
                    const QString why = crowding(g.labels, width, fixedWidth);
                    QVERIFY2(why.isEmpty(),
                             qPrintable(QStringLiteral("%1 switches, %2, %3 wide: %4")
                                            .arg(switches)
                                            .arg(status)
                                            .arg(width)
                                            .arg(why)));
                }
            }
        }
    }
};

QTEST_GUILESS_MAIN(ReportGeometryTest)
#include "ReportGeometryTest.moc"
