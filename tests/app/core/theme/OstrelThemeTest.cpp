#include "core/theme/OstrelTheme.h"
#include "l10n/AppStrings.h"

#include <QtTest>

using namespace pelto::theme;
using pelto::l10n::AppStrings;

namespace {

// A palette whose every slot differs from the App's in each channel, alpha included.
OstrelColorScheme otherPalette() {
    OstrelColorScheme other;
    for (QRgb OstrelColorScheme::*slot : OstrelColorScheme::slotMembers())
        other.*slot = 0x10305070;
    return other;
}

} // namespace

class OstrelThemeTest : public QObject {
    Q_OBJECT

private slots:
    void paletteSlots_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRgb>("value");
        const std::pair<const char *, QRgb> table[] = {
            {"background", 0xFF0F0B1C},    {"surface", 0xFF17131E},
            {"card", 0xA11C1730},          {"glassFill", 0x8A171220},
            {"gradientStart", 0xFF120830}, {"gradientMid", 0xFF3D1878},
            {"gradientEnd", 0xFF6B2FAA},   {"accent", 0xFF635BD4},
            {"accentLight", 0xFF8B85E0},   {"secondary", 0xFF4F6D8A},
            {"tertiary", 0xFF4F6D8A},      {"textPrimary", 0xFFEAEAF0},
            {"textSecondary", 0xFFA8A8B3}, {"textMuted", 0xFF6B6B7A},
            {"danger", 0xFFF87171},        {"success", 0xFF34D399},
            {"warning", 0xFFFBBF24},       {"border", 0x22FFFFFF},
            {"divider", 0x14FFFFFF},       {"scrim", 0x80000000},
            {"violet", 0xFF7B4FD4},        {"violetLight", 0xFF9B5FE8},
            {"orange", 0xFFE87A3E},        {"orangeLight", 0xFFF4A06A},
            {"glassTint", 0x85261550},
        };
        for (const auto &[name, value] : table)
            QTest::addRow("%s", name) << QString::fromLatin1(name) << value;
    }

    // Read through the property QML sees, so a misspelt or mis-wired slot shows here.
    void paletteSlots() {
        QFETCH(QString, name);
        QFETCH(QRgb, value);
        const OstrelColorScheme scheme = OstrelColorsX().colors();
        const QMetaObject &meta = OstrelColorScheme::staticMetaObject;
        const int index = meta.indexOfProperty(name.toLatin1().constData());
        QVERIFY2(index >= 0, qPrintable(name));
        const QColor color = meta.property(index).readOnGadget(&scheme).value<QColor>();
        QCOMPARE(color.rgba(), value);
    }

    void paletteHasTwentyFiveSlotsInOrder() {
        const QMetaObject &meta = OstrelColorScheme::staticMetaObject;
        QCOMPARE(meta.propertyCount() - meta.propertyOffset(), OstrelColorScheme::kSlotCount);
        QCOMPARE(QString::fromLatin1(meta.property(meta.propertyOffset()).name()),
                 QStringLiteral("background"));
        QCOMPARE(QString::fromLatin1(meta.property(meta.propertyCount() - 1).name()),
                 QStringLiteral("glassTint"));
        // The walk used by interpolation covers every slot once.
        const OstrelColorScheme scheme;
        const OstrelColorScheme other = otherPalette();
        for (QRgb OstrelColorScheme::*slot : OstrelColorScheme::slotMembers())
            QVERIFY(scheme.*slot != other.*slot);
    }

    void lerp_data() {
        QTest::addColumn<double>("t");
        QTest::addColumn<QRgb>("accent");
        QTest::addColumn<QRgb>("border");
        // accent 0xFF635BD4 toward 0x10305070; border 0x22FFFFFF toward the same.
        QTest::addRow("t = 0 keeps this palette") << 0.0 << QRgb(0xFF635BD4) << QRgb(0x22FFFFFF);
        QTest::addRow("t = 0.5 halves every channel, alpha too")
            << 0.5 << QRgb(qRgba(0x4A, 0x56, 0xA2, 0x88)) << QRgb(qRgba(0x98, 0xA8, 0xB8, 0x19));
        QTest::addRow("t = 1 gives the other palette")
            << 1.0 << QRgb(0x10305070) << QRgb(0x10305070);
        QTest::addRow("t past 1 stays at the other palette")
            << 1.5 << QRgb(0x10305070) << QRgb(0x10305070);
    }

    void lerp() {
        QFETCH(double, t);
        QFETCH(QRgb, accent);
        QFETCH(QRgb, border);
        const OstrelColorScheme scheme;
        const OstrelColorScheme other = otherPalette();
        const OstrelColorScheme mixed = scheme.lerp(&other, t);
        QCOMPARE(mixed.accent, accent);
        QCOMPARE(mixed.border, border);
        // Every slot moves by the same factor, independently of the others.
        for (QRgb OstrelColorScheme::*slot : OstrelColorScheme::slotMembers())
            QCOMPARE(mixed.*slot, lerpArgb(scheme.*slot, other.*slot, t));
    }

    void lerpWithoutOtherPaletteIsThisOne() {
        OstrelColorScheme shifted;
        shifted.accent = 0x80112233;
        QCOMPARE(shifted.lerp(static_cast<const OstrelColorScheme *>(nullptr), 0.7), shifted);
        // QML passes null or undefined for "no other palette".
        QCOMPARE(shifted.lerp(QVariant(), 0.7), shifted);
        QCOMPARE(shifted.lerp(QVariant::fromValue(nullptr), 0.7), shifted);
        const OstrelColorScheme other = otherPalette();
        QCOMPARE(shifted.lerp(QVariant::fromValue(other), 1.0), other);
    }

    void darkBackgroundGradient() {
        const OstrelGradient g = OstrelColorsX().bgGradient();
        QCOMPARE(g.count(), 4);
        QCOMPARE(g.positions, (QList<double>{0.0, 0.4, 0.75, 1.0}));
        QCOMPARE(g.colors.at(0), QRgb(0xFF120830));
        QCOMPARE(g.colors.at(1), QRgb(0xFF3D1878));
        QCOMPARE(g.colors.at(2), QRgb(0xFF6B2FAA));
        // 0xFF6B2FAA moved 22 % toward 0xFFE87A3E: 6B+0.22*(E8-6B), 2F+0.22*(7A-2F),
        // AA+0.22*(3E-AA), halves rounded up: 134.5, 63.5, 146.24.
        QCOMPARE(g.colors.at(3), qRgba(0x87, 0x40, 0x92, 0xFF));
        QCOMPARE(g.start, QPointF(0, 0));
        QCOMPARE(g.end, QPointF(1, 1));
        QCOMPARE(g.colorList().size(), 4);
        QCOMPARE(g.colorAt(3).rgba(), g.colors.at(3));
        QVERIFY(!g.colorAt(4).isValid());
    }

    void textStyles_data() {
        QTest::addColumn<OstrelTextStyle>("style");
        QTest::addColumn<QRgb>("color");
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("weight");
        QTest::addColumn<double>("spacing");
        const OstrelThemeData &t = ostrelDarkTheme();
        QTest::addRow("headlineLarge") << t.headlineLarge << QRgb(0xFFEAEAF0) << 34 << 700 << -0.5;
        QTest::addRow("headlineMedium")
            << t.headlineMedium << QRgb(0xFFEAEAF0) << 26 << 700 << -0.5;
        QTest::addRow("titleLarge") << t.titleLarge << QRgb(0xFFEAEAF0) << 20 << 600 << -0.3;
        QTest::addRow("titleMedium") << t.titleMedium << QRgb(0xFFEAEAF0) << 16 << 600 << -0.3;
        QTest::addRow("bodyLarge") << t.bodyLarge << QRgb(0xFFEAEAF0) << 16 << 400 << 0.0;
        QTest::addRow("bodyMedium") << t.bodyMedium << QRgb(0xFFA8A8B3) << 14 << 400 << 0.0;
        QTest::addRow("bodySmall") << t.bodySmall << QRgb(0xFF6B6B7A) << 12 << 400 << 0.0;
        QTest::addRow("sectionLabel")
            << ostrelSectionLabel(t.colors) << QRgb(0xFFA8A8B3) << 11 << 700 << 1.2;
        QTest::addRow("accentLabel")
            << ostrelAccentLabel(t.colors) << QRgb(0xFFF4A06A) << 11 << 700 << 2.0;
        QTest::addRow("dialogTitle") << t.dialogTitle << QRgb(0xFFEAEAF0) << 17 << 600 << 0.0;
        QTest::addRow("dialogContent") << t.dialogContent << QRgb(0xFFA8A8B3) << 15 << 400 << 0.0;
    }

    // The font QML assigns carries the style's size, weight and spacing in the default family.
    void textStyles() {
        QFETCH(OstrelTextStyle, style);
        QFETCH(QRgb, color);
        QFETCH(int, size);
        QFETCH(int, weight);
        QFETCH(double, spacing);
        QCOMPARE(style.colorValue().rgba(), color);
        const QFont font = style.font();
        QCOMPARE(font.pixelSize(), size);
        QCOMPARE(int(font.weight()), weight);
        QCOMPARE(font.letterSpacingType(), QFont::AbsoluteSpacing);
        QCOMPARE(style.letterSpacing, spacing);
        // QFont keeps spacing in 1/64 px steps.
        QVERIFY2(qAbs(font.letterSpacing() - spacing) <= 1.0 / 64,
                 qPrintable(QString::number(font.letterSpacing())));
        QCOMPARE(font.family(), QFont().family());
    }

    void pageSidePadding_data() {
        QTest::addColumn<double>("windowWidth");
        QTest::addColumn<double>("padding");
        QTest::addRow("narrow window: fixed") << 900.0 << 52.0;
        QTest::addRow("1100 px is still narrow") << 1100.0 << 52.0;
        QTest::addRow("just past 1100: 8 %%") << 1101.0 << 88.08;
        QTest::addRow("1400 px is still 8 %%") << 1400.0 << 112.0;
        QTest::addRow("past 1400: 12 %%") << 1500.0 << 180.0;
    }

    void pageSidePadding() {
        QFETCH(double, windowWidth);
        QFETCH(double, padding);
        QCOMPARE(OstrelTheme().pageSidePadding(windowWidth), padding);
    }

    // The veils QML draws with whiteAt/blackAt are the same colours Qt.rgba made before, so the
    // names change no pixel; opacities outside 0..1 are clamped.
    void veils_data() {
        QTest::addColumn<bool>("white");
        QTest::addColumn<double>("opacity");
        QTest::addColumn<QColor>("expected");
        QTest::addRow("white 8 %%") << true << 0.08 << QColor::fromRgbF(1, 1, 1, 0.08);
        QTest::addRow("white 12 %%") << true << 0.12 << QColor::fromRgbF(1, 1, 1, 0.12);
        QTest::addRow("black 25 %%") << false << 0.25 << QColor::fromRgbF(0, 0, 0, 0.25);
        QTest::addRow("above 1") << true << 1.5 << QColor::fromRgbF(1, 1, 1, 1);
        QTest::addRow("below 0") << false << -0.5 << QColor::fromRgbF(0, 0, 0, 0);
    }

    void veils() {
        QFETCH(bool, white);
        QFETCH(double, opacity);
        QFETCH(QColor, expected);
        const OstrelTheme theme;
        const QColor color = white ? theme.whiteAt(opacity) : theme.blackAt(opacity);
        QCOMPARE(color.rgba(), expected.rgba());
        QCOMPARE(color.alpha(), expected.alpha());
    }

    void warmupInvitation_data() {
        QTest::addColumn<qint64>("minutes");
        QTest::addColumn<QString>("text");
        QTest::addRow("12") << qint64(12)
                            << QStringLiteral(
                                   "You've been focused for 12m. Want to make it a session?");
        QTest::addRow("0") << qint64(0)
                           << QStringLiteral(
                                  "You've been focused for 0m. Want to make it a session?");
        QTest::addRow("125") << qint64(125)
                             << QStringLiteral(
                                    "You've been focused for 125m. Want to make it a session?");
    }

    void warmupInvitation() {
        QFETCH(qint64, minutes);
        QFETCH(QString, text);
        QCOMPARE(AppStrings::warmupInvitation(minutes), text);
    }
};

QTEST_GUILESS_MAIN(OstrelThemeTest)

#include "OstrelThemeTest.moc"
