#include "features/report/ReportGeometry.h"

#include <algorithm>
#include <cmath>

namespace pelto::report {

QString TooltipRow::label() const {
    switch (kind) {
    case Kind::Fragmented:
        return QStringLiteral("Fragmented");
    case Kind::OffScreen:
        return QStringLiteral("Off-screen");
    case Kind::Focus:
        break;
    }
    return QStringLiteral("Focus");
}

} // namespace pelto::report

namespace pelto::report::geometry {

namespace {

constexpr double kBarsFixedWidth = 23 * kBarGap; // the gaps between 24 bars
// A part thinner than half a pixel is not drawn.
constexpr double kMinSegment = 0.5;

// A label the graph would like to show, with its shorter forms and how much it matters
// (0 most).
struct Candidate {
    PlacedLabel label;
    QStringList shorter;
    int rank = 0;
};

enum Rank { kEnd, kQuit, kUrge, kBreak, kTime, kRefocused, kStart };

struct Box {
    double left = 0;
    double right = 0;
    double top = 0;
    double bottom = 0;
};

Box boxOf(const PlacedLabel &label, double width) {
    double left = label.x;
    if (label.anchor == PlacedLabel::Anchor::Center)
        left -= width / 2;
    else if (label.anchor == PlacedLabel::Anchor::End)
        left -= width;
    // Text is set with a line height of 1: a label is as tall as its size.
    return {left, left + width, label.y, label.y + label.size};
}

bool clash(const Box &a, const Box &b) {
    const bool sameLine = a.top < b.bottom && b.top < a.bottom;
    return sameLine && a.left < b.right + kLabelGap && b.left < a.right + kLabelGap;
}

// Places the candidates by rank, each in its longest form that stays on the canvas and clear of
// those placed before it; returns the placed ones in their original order.
QList<PlacedLabel> fitLabels(const QList<Candidate> &candidates, double canvasWidth,
                             const TextWidth &measure) {
    QList<qsizetype> order(candidates.size());
    for (qsizetype i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) {
        return candidates[a].rank < candidates[b].rank;
    });
    QList<std::optional<PlacedLabel>> placed(candidates.size());
    QList<Box> taken;
    for (const qsizetype i : order) {
        const Candidate &c = candidates[i];
        for (const QString &text : QStringList{c.label.text} + c.shorter) {
            const double w = measure ? measure(text, c.label.size) : 0;
            PlacedLabel label = c.label;
            label.text = text;
            const Box box = boxOf(label, w);
            const bool inside = box.left >= 0 && box.right <= canvasWidth;
            if (!inside || std::any_of(taken.cbegin(), taken.cend(),
                                       [&](const Box &t) { return clash(box, t); }))
                continue;
            taken.append(box);
            placed[i] = std::move(label);
            break;
        }
    }
    QList<PlacedLabel> out;
    for (const std::optional<PlacedLabel> &label : placed) {
        if (label)
            out.append(*label);
    }
    return out;
}

QString twelveHour(int hour) {
    const int h = ((hour % 24) + 24) % 24;
    const int shown = h % 12 == 0 ? 12 : h % 12;
    return QStringLiteral("%1 %2").arg(shown).arg(h < 12 ? QStringLiteral("AM")
                                                         : QStringLiteral("PM"));
}

} // namespace

bool isOffScreen(const HourData &hour, int index, int currentHour, int trackedFromHour) {
    const bool past = currentHour < 0 || index < currentHour;
    return past && index >= trackedFromHour && hour.activeMin == 0 && hour.focusMin == 0 &&
           hour.fragmentedMin == 0;
}

DayBarGeometry dayBars(const QList<HourData> &hours, double width, double height, int currentHour,
                       int hoveredHour, int trackedFromHour) {
    DayBarGeometry g;
    const double b = (width - kBarsFixedWidth) / 24.0;
    const double v = height - kLabelBand;
    if (!(width > 0) || !(height > 0) || !(b > 0) || !(v > 0) || hours.size() < 24)
        return g;
    g.barWidth = b;
    g.barBottom = v;
    static const char *const kLabels[] = {"12am", "3am", "6am", "9am", "12pm", "3pm", "6pm", "9pm"};
    for (int i = 0; i < 24; ++i) {
        const HourData &hour = hours[i];
        const double left = i * (b + kBarGap);
        DayBar bar;
        bar.hour = i;
        bar.background = QRectF(left, 0, b, v);
        bar.backgroundOpacity = (i <= 5 || i == 23) ? 0.1 : 0.22;
        if (i == hoveredHour)
            bar.hoverOutline = QRectF(left - 1, -1, b + 2, v + 2);
        if (i == currentHour)
            bar.currentMarker = QRectF(left, v - 2, b, 2);
        const int total = hour.focusMin + hour.fragmentedMin;
        if (isOffScreen(hour, i, currentHour, trackedFromHour)) {
            bar.offScreen = QRectF(left, 0, b, v);
        } else if (total > 0) {
            const double filled = std::min(total / 60.0, 1.0) * v;
            const double fragmented = double(hour.fragmentedMin) / total * filled;
            const double focus = filled - fragmented;
            const double top = v - filled;
            const bool fragmentedDrawn = fragmented > kMinSegment;
            if (fragmentedDrawn) {
                bar.fragmented = QRectF(left, top + focus, b, v - (top + focus));
                bar.fragmentedRoundTop = focus <= kMinSegment;
            }
            if (focus > kMinSegment)
                bar.focus = QRectF(left, top, b, focus + (fragmentedDrawn ? 1 : 0));
        }
        g.bars.append(bar);
        if (i % 3 == 0) {
            PlacedLabel label;
            label.text = QString::fromLatin1(kLabels[i / 3]);
            label.anchor = PlacedLabel::Anchor::Center;
            label.x = left + b / 2;
            label.y = v + 4;
            label.size = 9;
            g.labels.append(label);
        }
    }
    return g;
}

int hourAt(double x, double width) {
    if (!(width > 0) || std::isnan(x))
        return -1;
    const double hour = std::floor(x / width * 24.0);
    return int(std::clamp(hour, 0.0, 23.0));
}

double tooltipLeft(double hoverX, double areaWidth) {
    // An area narrower than the box pins it to the left edge rather than past it.
    const double right = std::max(0.0, areaWidth - kTooltipWidth);
    if (std::isnan(hoverX))
        return 0;
    return std::clamp(hoverX - kTooltipWidth / 2, 0.0, right);
}

QString hourRangeLabel(int hour) {
    return twelveHour(hour) + QStringLiteral(" \u2013 ") + twelveHour(hour + 1);
}

QList<TooltipRow> tooltipRows(const HourData &hour, int index, int currentHour,
                              int trackedFromHour) {
    QList<TooltipRow> rows;
    if (hour.focusMin > 0)
        rows.append({TooltipRow::Kind::Focus, hour.focusMin});
    if (hour.fragmentedMin > 0)
        rows.append({TooltipRow::Kind::Fragmented, hour.fragmentedMin});
    if (isOffScreen(hour, index, currentHour, trackedFromHour))
        rows.append({TooltipRow::Kind::OffScreen, 60});
    return rows;
}

SessionGraphGeometry sessionGraph(const ReportSession &session, double width,
                                  const TextWidth &measure) {
    SessionGraphGeometry g;
    const double span = width - 2 * kGraphInset;
    if (!(span > 0))
        return g;
    g.empty = false;
    const double base = kGraphBaseline;
    const double right = width - kGraphInset;
    const double length = std::max(session.elapsedSeconds / 60.0, 1.0);
    const bool completed = session.completed();
    const int switches = std::max(session.switchCount, 0);
    const int humps = std::min(switches, 5);
    const double k = span / length;
    const auto x = [&](double minute) { return kGraphInset + minute * k; };

    g.baselineFrom = QPointF(kGraphInset, base);
    g.baselineTo = QPointF(right, base);

    const auto line = [&](double px, double py) {
        g.path.append({PathElement::Kind::Line, {QPointF(px, py)}});
    };
    const auto cubic = [&](QPointF c1, QPointF c2, QPointF end) {
        g.path.append({PathElement::Kind::Cubic, {c1, c2, end}});
    };
    QList<Candidate> labels;
    const auto label = [&](QString text, PlacedLabel::Anchor anchor, double lx, double ly,
                           double size, PlacedLabel::Tone tone, double opacity, Rank rank,
                           QStringList shorter = {}) {
        labels.append({{std::move(text), anchor, lx, ly, size, tone, opacity}, shorter, rank});
    };

    g.path.append({PathElement::Kind::Move, {QPointF(kGraphInset, base)}});
    label(QStringLiteral("start"), PlacedLabel::Anchor::Start, kGraphInset, 66, 8.5,
          PlacedLabel::Tone::Muted, 0.55, kStart);

    const double seg = length / (humps + 1);
    const double plateau = std::min(seg * k * 0.26, 44.0);
    for (int j = 0; j < humps; ++j) {
        const double at = (j + 1) * seg;
        const bool last = j == humps - 1;
        const bool quit = last && !completed;
        const bool isBreak = j % 2 == 1 || quit;
        const double half = isBreak ? (plateau / 2) / k : 0;
        const double rise = (isBreak ? 16.0 : 9.0) / k;
        const double peak = isBreak ? base - 40 : base - 28;

        line(x(at - half - rise), base);
        cubic(QPointF(x(at - half - 0.45 * rise), base), QPointF(x(at - half - 0.15 * rise), peak),
              QPointF(x(at - half), peak));

        const QString minutes = QStringLiteral("+%1m").arg(roundHalfAway(at));
        QString time = minutes;
        if (last && switches > 5)
            time += QStringLiteral(" +%1").arg(switches - 5);

        if (quit) {
            line(right, peak);
            label(QStringLiteral("quit"), PlacedLabel::Anchor::Center,
                  (x(at - half - rise) + right) / 2, 5, 8, PlacedLabel::Tone::Orange, 0.72, kQuit);
            break;
        }
        if (isBreak)
            line(x(at + half), peak);
        cubic(QPointF(x(at + half + 0.15 * rise), peak), QPointF(x(at + half + 0.45 * rise), base),
              QPointF(x(at + half + rise), base));
        if (isBreak) {
            label(QStringLiteral("break  ") + time, PlacedLabel::Anchor::Center,
                  (x(at - half - rise) + x(at + half + rise)) / 2, 5, 8,
                  PlacedLabel::Tone::Secondary, 0.72, kBreak,
                  time == minutes ? QStringList{time} : QStringList{time, minutes});
        } else {
            label(time, PlacedLabel::Anchor::Center, x(at), 19, 7.5, PlacedLabel::Tone::Muted, 0.6,
                  kTime, time == minutes ? QStringList{} : QStringList{minutes});
            label(QStringLiteral("urge"), PlacedLabel::Anchor::End, x(at - rise) - 3, 66, 8,
                  PlacedLabel::Tone::Orange, 0.72, kUrge);
            label(QStringLiteral("refocused"), PlacedLabel::Anchor::Start, x(at + rise) + 3, 66, 8,
                  PlacedLabel::Tone::Success, 0.65, kRefocused, {QStringLiteral("back")});
        }
    }
    if (completed || switches == 0) {
        line(right, base);
        if (completed) {
            label(QStringLiteral("done \u2713"), PlacedLabel::Anchor::End, right, 66, 8.5,
                  PlacedLabel::Tone::Success, 0.78, kEnd, {QStringLiteral("\u2713")});
        } else {
            label(QStringLiteral("quit"), PlacedLabel::Anchor::End, right, 66, 8.5,
                  PlacedLabel::Tone::Orange, 0.78, kEnd);
        }
    }
    g.labels = fitLabels(labels, width, measure);
    return g;
}

} // namespace pelto::report::geometry
