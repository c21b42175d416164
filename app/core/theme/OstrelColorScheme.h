#pragma once

#include <QColor>
#include <QMetaType>
#include <QVariant>
#include <QtQmlIntegration>

#include <array>

namespace pelto::theme {

// The App's named palette: 25 colours, each a 32-bit ARGB value. A default-built scheme holds the
// one set of values the App uses; views name colours only through these slots. Immutable once
// built: QML reads the slots, never writes them.
struct OstrelColorScheme {
    Q_GADGET
    QML_VALUE_TYPE(ostrelColorScheme)
    Q_PROPERTY(QColor background READ backgroundColor CONSTANT)
    Q_PROPERTY(QColor surface READ surfaceColor CONSTANT)
    Q_PROPERTY(QColor card READ cardColor CONSTANT)
    Q_PROPERTY(QColor glassFill READ glassFillColor CONSTANT)
    Q_PROPERTY(QColor gradientStart READ gradientStartColor CONSTANT)
    Q_PROPERTY(QColor gradientMid READ gradientMidColor CONSTANT)
    Q_PROPERTY(QColor gradientEnd READ gradientEndColor CONSTANT)
    Q_PROPERTY(QColor accent READ accentColor CONSTANT)
    Q_PROPERTY(QColor accentLight READ accentLightColor CONSTANT)
    Q_PROPERTY(QColor secondary READ secondaryColor CONSTANT)
    Q_PROPERTY(QColor tertiary READ tertiaryColor CONSTANT)
    Q_PROPERTY(QColor textPrimary READ textPrimaryColor CONSTANT)
    Q_PROPERTY(QColor textSecondary READ textSecondaryColor CONSTANT)
    Q_PROPERTY(QColor textMuted READ textMutedColor CONSTANT)
    Q_PROPERTY(QColor danger READ dangerColor CONSTANT)
    Q_PROPERTY(QColor success READ successColor CONSTANT)
    Q_PROPERTY(QColor warning READ warningColor CONSTANT)
    Q_PROPERTY(QColor border READ borderColor CONSTANT)
    Q_PROPERTY(QColor divider READ dividerColor CONSTANT)
    Q_PROPERTY(QColor scrim READ scrimColor CONSTANT)
    Q_PROPERTY(QColor violet READ violetColor CONSTANT)
    Q_PROPERTY(QColor violetLight READ violetLightColor CONSTANT)
    Q_PROPERTY(QColor orange READ orangeColor CONSTANT)
    Q_PROPERTY(QColor orangeLight READ orangeLightColor CONSTANT)
    Q_PROPERTY(QColor glassTint READ glassTintColor CONSTANT)
public:
    static constexpr int kSlotCount = 25;

    QRgb background = 0xFF0F0B1C;
    QRgb surface = 0xFF17131E;
    QRgb card = 0xA11C1730;
    QRgb glassFill = 0x8A171220;
    QRgb gradientStart = 0xFF120830;
    QRgb gradientMid = 0xFF3D1878;
    QRgb gradientEnd = 0xFF6B2FAA;
    QRgb accent = 0xFF635BD4;
    QRgb accentLight = 0xFF8B85E0;
    QRgb secondary = 0xFF4F6D8A;
    QRgb tertiary = 0xFF4F6D8A;
    QRgb textPrimary = 0xFFEAEAF0;
    QRgb textSecondary = 0xFFA8A8B3;
    QRgb textMuted = 0xFF6B6B7A;
    QRgb danger = 0xFFF87171;
    QRgb success = 0xFF34D399;
    QRgb warning = 0xFFFBBF24;
    QRgb border = 0x22FFFFFF;
    QRgb divider = 0x14FFFFFF;
    QRgb scrim = 0x80000000;
    QRgb violet = 0xFF7B4FD4;
    QRgb violetLight = 0xFF9B5FE8;
    QRgb orange = 0xFFE87A3E;
    QRgb orangeLight = 0xFFF4A06A;
    QRgb glassTint = 0x85261550;

    bool operator==(const OstrelColorScheme &other) const = default;

    // The slots in table order, for code that walks all of them (interpolation, tests).
    static const std::array<QRgb OstrelColorScheme::*, kSlotCount> &slotMembers();

    // Each slot moved linearly by t (clamped to 0..1) toward the other palette's slot, every
    // channel alike, alpha included; without another palette the result is this one.
    OstrelColorScheme lerp(const OstrelColorScheme *other, double t) const;
    // From QML: `other` is an ostrelColorScheme, or null/undefined for "no other palette".
    Q_INVOKABLE pelto::theme::OstrelColorScheme lerp(const QVariant &other, double t) const;

    QColor backgroundColor() const { return QColor::fromRgba(background); }
    QColor surfaceColor() const { return QColor::fromRgba(surface); }
    QColor cardColor() const { return QColor::fromRgba(card); }
    QColor glassFillColor() const { return QColor::fromRgba(glassFill); }
    QColor gradientStartColor() const { return QColor::fromRgba(gradientStart); }
    QColor gradientMidColor() const { return QColor::fromRgba(gradientMid); }
    QColor gradientEndColor() const { return QColor::fromRgba(gradientEnd); }
    QColor accentColor() const { return QColor::fromRgba(accent); }
    QColor accentLightColor() const { return QColor::fromRgba(accentLight); }
    QColor secondaryColor() const { return QColor::fromRgba(secondary); }
    QColor tertiaryColor() const { return QColor::fromRgba(tertiary); }
    QColor textPrimaryColor() const { return QColor::fromRgba(textPrimary); }
    QColor textSecondaryColor() const { return QColor::fromRgba(textSecondary); }
    QColor textMutedColor() const { return QColor::fromRgba(textMuted); }
    QColor dangerColor() const { return QColor::fromRgba(danger); }
    QColor successColor() const { return QColor::fromRgba(success); }
    QColor warningColor() const { return QColor::fromRgba(warning); }
    QColor borderColor() const { return QColor::fromRgba(border); }
    QColor dividerColor() const { return QColor::fromRgba(divider); }
    QColor scrimColor() const { return QColor::fromRgba(scrim); }
    QColor violetColor() const { return QColor::fromRgba(violet); }
    QColor violetLightColor() const { return QColor::fromRgba(violetLight); }
    QColor orangeColor() const { return QColor::fromRgba(orange); }
    QColor orangeLightColor() const { return QColor::fromRgba(orangeLight); }
    QColor glassTintColor() const { return QColor::fromRgba(glassTint); }
};

// One ARGB value moved linearly toward another by t (clamped to 0..1), per channel, rounded to
// the nearest step.
QRgb lerpArgb(QRgb from, QRgb to, double t);

} // namespace pelto::theme

Q_DECLARE_METATYPE(pelto::theme::OstrelColorScheme)
