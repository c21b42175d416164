#pragma once

#include "features/report/ReportMetrics.h"

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <QtQmlIntegration>
#include <functional>
#include <optional>

namespace pelto::report {

// What the day bars draw for one hour, in the canvas's coordinates (x right, y down).
struct DayBar {
    int hour = 0;
    QRectF background; // top corners rounded by 4
    double backgroundOpacity = 0;
    std::optional<QRectF> hoverOutline;  // top corners rounded by 5, stroked
    std::optional<QRectF> currentMarker; // the current hour's foot
    std::optional<QRectF> offScreen;     // the whole bar, all corners rounded
    std::optional<QRectF> fragmented;
    bool fragmentedRoundTop = false; // no focus segment above it
    std::optional<QRectF> focus;     // top corners rounded

    bool operator==(const DayBar &) const = default;
};

// A text placed at a point: centred on x, ending at x or starting at x; its top at y.
struct PlacedLabel {
    enum class Anchor { Start, Center, End };
    // The colour slot the text takes: muted, secondary, success, or the report's orange.
    enum class Tone { Muted, Secondary, Success, Orange };

    QString text;
    Anchor anchor = Anchor::Center;
    double x = 0;
    double y = 0;
    double size = 9;
    Tone tone = Tone::Muted;
    double opacity = 1;

    bool operator==(const PlacedLabel &) const = default;
};

struct DayBarGeometry {
    double barWidth = 0;
    double barBottom = 0; // the bars end here; the hour labels lie below
    QList<DayBar> bars;   // empty when the canvas is too small to draw on
    QList<PlacedLabel> labels;
};

// One element of a stroked path: move or line to `points[0]`, or a cubic curve with the control
// points `points[0]`, `points[1]` to `points[2]`.
struct PathElement {
    enum class Kind { Move, Line, Cubic };
    Kind kind = Kind::Move;
    QList<QPointF> points;

    bool operator==(const PathElement &) const = default;
};

struct SessionGraphGeometry {
    bool empty = true; // nothing to draw on a canvas this small
    QPointF baselineFrom;
    QPointF baselineTo;
    QList<PathElement> path;
    QList<PlacedLabel> labels;
};

// The tooltip's rows for one hour.
struct TooltipRow {
    Q_GADGET
    QML_VALUE_TYPE(tooltipRow)
    Q_PROPERTY(pelto::report::TooltipRow::Kind kind MEMBER kind)
    Q_PROPERTY(QString label READ label)
    Q_PROPERTY(int minutes MEMBER minutes)
public:
    enum class Kind { Focus, Fragmented, OffScreen };
    Q_ENUM(Kind)
    Kind kind = Kind::Focus;
    int minutes = 0;

    // "Focus", "Fragmented" or "Off-screen".
    QString label() const;

    bool operator==(const TooltipRow &) const = default;
};

// The geometry of the report's two painters and the day bars' hover, as pure functions of the
// canvas size and the record's values; the painters only draw what these give. Sizes too small
// to draw on give nothing. Stateless; any thread.
namespace geometry {

constexpr double kBarGap = 3;
constexpr double kLabelBand = 18;
constexpr double kTooltipWidth = 148;
constexpr double kGraphInset = 24;
constexpr double kGraphBaseline = 58;

// Whether hour `index` was spent off-screen: a past hour (any hour of another day, or an hour
// before `currentHour` today; -1 when the day is not today), recorded by the agent (from
// `trackedFromHour` on: see ReportMetrics), with no activity and no minutes. An hour before
// the agent's first record is merely empty.
bool isOffScreen(const HourData &hour, int index, int currentHour, int trackedFromHour = 0);

DayBarGeometry dayBars(const QList<HourData> &hours, double width, double height, int currentHour,
                       int hoveredHour, int trackedFromHour = 0);

// The hour under x on a bar area `width` wide, 0..23; -1 when the area has no width.
int hourAt(double x, double width);
// The tooltip's left edge: following the pointer, inside the area as far as the area allows.
double tooltipLeft(double hoverX, double areaWidth);
// "12 AM – 1 AM".
QString hourRangeLabel(int hour);
QList<TooltipRow> tooltipRows(const HourData &hour, int index, int currentHour,
                              int trackedFromHour = 0);

// How wide `text` is drawn at pixel size `size`: the painter measures with the font it draws in.
using TextWidth = std::function<double(const QString &text, double size)>;

// Labels closer than this on one line read as one.
constexpr double kLabelGap = 4;

// The graph of one session on a canvas `width` wide. Its labels never overlap and stay on the
// canvas: where the humps lie too close for all of them, the ones that matter less are
// shortened ("done ✓" to "✓", "break  +20m" to "+20m", "+50m +3" to "+50m", "refocused" to
// "back") or left out, in this order of importance: how the session ended, "urge", the break
// and quit labels, the times, "refocused", "start".
SessionGraphGeometry sessionGraph(const ReportSession &session, double width,
                                  const TextWidth &measure);

} // namespace geometry

} // namespace pelto::report
