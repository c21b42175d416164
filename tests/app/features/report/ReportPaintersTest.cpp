// The two painted items of the report drawn into images: the colours land where the geometry
// puts the bars and the time line, degenerate sizes draw nothing, and the hover answers follow
// the item's width. The images go to <build>/screens for a look.
#include "ScreensFolder.h"

#include "core/theme/OstrelColorScheme.h"
#include "features/report/DayBarPainter.h"
#include "features/report/ReportGeometry.h"
#include "features/report/ReportPainting.h"
#include "features/report/SessionGraphPainter.h"

#include <QDir>
#include <QPainter>
#include <QtTest>

using namespace pelto;
using namespace pelto::report;

namespace {

const QColor kBackground(0x1a, 0x12, 0x30);

QImage render(QQuickPaintedItem &item, QSize size) {
    item.setSize(size);
    QImage image(size.expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
    image.fill(kBackground);
    QPainter painter(&image);
    item.paint(&painter);
    return image;
}

void save(const QImage &image, const QString &name) {
    QVERIFY(image.save(pelto::testing::screenPath(name)));
}

bool greenish(QColor c) {
    return c.green() > 120 && c.green() > c.red() + 40 && c.green() > c.blue();
}

bool orangeish(QColor c) {
    return c.red() > 160 && c.red() > c.green() + 40 && c.blue() < 120;
}

bool near(QColor a, QColor b, int tolerance = 40) {
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) +
               std::abs(a.blue() - b.blue()) <=
           tolerance;
}

QList<HourData> fixtureHours() {
    QList<HourData> hours(24);
    hours[9] = {30, 30, 2, 60};
    hours[10] = {45, 0, 0, 50};
    hours[14] = {50, 20, 5, 60};
    hours[20] = {0, 1, 0, 1};
    hours[21] = {0, 0, 3, 12}; // activity without minutes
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

} // namespace

class ReportPaintersTest : public QObject {
    Q_OBJECT

private slots:
    void dayBarsOfAnEarlierDay() {
        DayBarPainter bars;
        bars.setHours(fixtureHours());
        const QImage image = render(bars, QSize(693, 218)); // bars 26 wide, area 200 high
        save(image, QStringLiteral("report-day-bars-earlier-day"));
        const theme::OstrelColorScheme colors;
        const auto centre = [](int hour) { return hour * 29 + 13; };
        QVERIFY(greenish(image.pixelColor(centre(3), 100))); // off-screen
        QVERIFY(greenish(image.pixelColor(centre(23), 20)));
        QVERIFY(orangeish(image.pixelColor(centre(9), 150))); // lower half fragmented
        QVERIFY(near(image.pixelColor(centre(9), 20), colors.accentColor())); // upper half focus
        QVERIFY(near(image.pixelColor(centre(10), 100), colors.accentColor(), 90));
        QVERIFY(!greenish(image.pixelColor(centre(10), 10)));  // 45 minutes leave the top empty
        QVERIFY(!greenish(image.pixelColor(centre(21), 100))); // active: not off-screen
        QVERIFY(!greenish(image.pixelColor(centre(20), 100)));
        // Nothing lies in the gaps between bars.
        QCOMPARE(image.pixelColor(centre(3) + 14, 100), kBackground);
    }

    void dayBarsOfToday() {
        DayBarPainter bars;
        bars.setHours(fixtureHours());
        bars.setCurrentHour(12);
        bars.setHoveredHour(14);
        const QImage image = render(bars, QSize(693, 218));
        save(image, QStringLiteral("report-day-bars-today"));
        QVERIFY(greenish(image.pixelColor(11 * 29 + 13, 100)));
        QVERIFY(!greenish(image.pixelColor(12 * 29 + 13, 100))); // the current hour
        QVERIFY(!greenish(image.pixelColor(15 * 29 + 13, 100))); // later today
        QCOMPARE(bars.hourAt(14 * 29 + 13), 14);
        QCOMPARE(bars.tooltipLeft(680), 693.0 - 148);
        QCOMPARE(bars.tooltipLeft(5), 0.0);
        // The tooltip reads the same hours and the same off-screen rule.
        QCOMPARE(bars.hourRangeLabel(14), QStringLiteral("2 PM \u2013 3 PM"));
        const QList<TooltipRow> rows = bars.tooltipRows(14);
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows[0].label(), QStringLiteral("Focus"));
        QCOMPARE(rows[1].label(), QStringLiteral("Fragmented"));
        QCOMPARE(rows[1].minutes, 20);
        QCOMPARE(bars.tooltipRows(11).value(0).label(), QStringLiteral("Off-screen"));
        QVERIFY(bars.tooltipRows(15).isEmpty());
        QVERIFY(bars.tooltipRows(24).isEmpty());
    }

    // An empty bar is the border colour at the bar's opacity, the way the rest of the page
    // sets it: white at 22 % by day, 10 % by night, over what lies behind.
    void emptyBarsShowTheirBackground_data() {
        QTest::addColumn<int>("hour");
        QTest::addColumn<double>("opacity");
        QTest::addRow("later today") << 15 << 0.22;
        QTest::addRow("late night") << 23 << 0.1;
    }

    void emptyBarsShowTheirBackground() {
        QFETCH(int, hour);
        QFETCH(double, opacity);
        DayBarPainter bars;
        bars.setHours(fixtureHours());
        bars.setCurrentHour(12);
        const QImage image = render(bars, QSize(693, 218));
        const auto over = [&](int channel) { return int(channel + (255 - channel) * opacity); };
        const QColor expected(over(kBackground.red()), over(kBackground.green()),
                              over(kBackground.blue()));
        QVERIFY2(near(image.pixelColor(hour * 29 + 13, 100), expected, 6),
                 qPrintable(image.pixelColor(hour * 29 + 13, 100).name()));
    }

    // Labels of 7.5 and 8.5 px are drawn at that size, not rounded to a whole pixel.
    void fractionalLabelSizesAreKept_data() {
        QTest::addColumn<double>("size");
        QTest::addRow("urge time") << 7.5;
        QTest::addRow("start and end") << 8.5;
    }

    void fractionalLabelSizesAreKept() {
        QFETCH(double, size);
        const QString text = QStringLiteral("start break 10:42 done");
        // The width the label fitting counts with...
        const geometry::TextWidth measure = painting::labelWidths(QFont());
        QVERIFY(measure(text, std::floor(size)) < measure(text, size));
        QVERIFY(measure(text, size) < measure(text, std::ceil(size)));
        // ...and the ink the painter lays down, narrower than at the next whole size.
        const auto inkWidth = [&](double at) {
            QImage image(320, 40, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::black);
            QPainter painter(&image);
            PlacedLabel label;
            label.text = text;
            label.anchor = PlacedLabel::Anchor::Start;
            label.x = 10;
            label.y = 10;
            label.size = at;
            label.opacity = 1;
            painting::drawLabel(&painter, label, Qt::white);
            painter.end();
            int left = image.width();
            int right = -1;
            for (int y = 0; y < image.height(); ++y) {
                for (int x = 0; x < image.width(); ++x) {
                    if (qGray(image.pixel(x, y)) > 60) {
                        left = std::min(left, x);
                        right = std::max(right, x);
                    }
                }
            }
            return right - left;
        };
        QVERIFY2(
            inkWidth(size) < inkWidth(std::ceil(size)),
            qPrintable(
                QStringLiteral("%1 vs %2").arg(inkWidth(size)).arg(inkWidth(std::ceil(size)))));
        QVERIFY(std::abs(inkWidth(size) - measure(text, size)) <= 3);
    }

    void degenerateSizesDrawNothing_data() {
        QTest::addColumn<QSize>("size");
        QTest::addRow("empty") << QSize(0, 0);
        QTest::addRow("narrow") << QSize(60, 200);
        QTest::addRow("flat") << QSize(600, 12);
    }

    void degenerateSizesDrawNothing() {
        QFETCH(QSize, size);
        DayBarPainter bars;
        bars.setHours(fixtureHours());
        bars.setHoveredHour(3);
        QImage expected(size.expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
        expected.fill(kBackground);
        QCOMPARE(render(bars, size), expected);
        SessionGraphPainter graph;
        graph.setSession(session(2400, QStringLiteral("cancelled"), 2));
        QCOMPARE(render(graph, QSize(std::min(size.width(), 48), 80)).size(),
                 QSize(std::max(1, std::min(size.width(), 48)), 80));
        QCOMPARE(bars.hourAt(10), size.width() > 0 ? std::min(23, 10 * 24 / size.width()) : -1);
        QCOMPARE(bars.tooltipLeft(50), 0.0);
    }

    void sessionGraphs() {
        const theme::OstrelColorScheme colors;
        const QList<ReportSession> sessions{
            session(1500, QStringLiteral("completed"), 0),
            session(2400, QStringLiteral("cancelled"), 2),
            session(3600, QStringLiteral("completed"), 8),
            session(600, QStringLiteral("cancelled"), 0),
        };
        QImage sheet(340, 80 * int(sessions.size()), QImage::Format_ARGB32_Premultiplied);
        sheet.fill(kBackground);
        QList<QImage> tiles;
        for (qsizetype i = 0; i < sessions.size(); ++i) {
            SessionGraphPainter graph;
            graph.setSession(sessions[i]);
            tiles << render(graph, QSize(340, 80));
            QPainter(&sheet).drawImage(0, int(i) * 80, tiles.last());
        }
        save(sheet, QStringLiteral("report-session-graphs"));

        // A flat line on the baseline in the accent colour...
        QVERIFY(near(tiles[0].pixelColor(170, 58), colors.accentColor(), 120));
        QCOMPARE(tiles[0].pixelColor(170, 30), kBackground);
        // ...and a quit hump whose line stays up to the right end (x 316, peak y 18).
        QVERIFY(tiles[1].pixelColor(310, 18) != kBackground);
        // Its urge peak at 13.3 of 40 minutes: x 24 + 292 / 3 = 121, y 30.
        QVERIFY(tiles[1].pixelColor(121, 31) != kBackground);
        QCOMPARE(tiles[1].pixelColor(121, 45), kBackground);
        // The eight-switch session has five humps: the middle urge peaks at x 24 + 146 = 170.
        QVERIFY(tiles[2].pixelColor(170, 30) != kBackground);
    }

    // Measured with the font the painter draws in, the labels of a crowded tile stay apart:
    // on each line, every label ends at least the gap before the next begins.
    void crowdedTileLabelsStayApart() {
        const geometry::TextWidth measure = painting::labelWidths(QFont());
        const SessionGraphGeometry g =
            geometry::sessionGraph(session(3600, QStringLiteral("completed"), 8), 312, measure);
        QMap<double, QList<QPair<double, double>>> lines; // by top: (left, right)
        for (const PlacedLabel &l : g.labels) {
            const double w = measure(l.text, l.size);
            const double left = l.anchor == PlacedLabel::Anchor::Start ? l.x
                                : l.anchor == PlacedLabel::Anchor::End ? l.x - w
                                                                       : l.x - w / 2;
            lines[l.y].append({left, left + w});
        }
        QVERIFY(lines.value(66).size() >= 4); // "done ✓" and the urges at least
        for (auto it = lines.begin(); it != lines.end(); ++it) {
            std::sort(it->begin(), it->end());
            for (qsizetype i = 0; i < it->size(); ++i) {
                QVERIFY(it->at(i).first >= 0 && it->at(i).second <= 312);
                if (i > 0)
                    QVERIFY2(it->at(i - 1).second + geometry::kLabelGap <= it->at(i).first,
                             qPrintable(QStringLiteral("line %1").arg(it.key())));
            }
        }
    }
};

QTEST_MAIN(ReportPaintersTest)
#include "ReportPaintersTest.moc"
