#pragma once

#include "OstrelColorScheme.h"
#include "OstrelGradient.h"
#include "OstrelTextStyle.h"

#include <QColor>
#include <QObject>
#include <QtQmlIntegration>

namespace pelto::theme {

// Everything the App's one theme fixes: its palette (the theme's only extension), the text
// styles and the look of each kind of control. Built by ostrelDarkTheme(); the QML singletons
// OstrelTheme and OstrelColorsX hand it to the views.
struct OstrelThemeData {
    bool isDark = true;
    // The theme's only extension.
    OstrelColorScheme colors;

    // The toolkit colour scheme the controls fall back on.
    QRgb primary = 0xFF635BD4;
    QRgb onPrimary = 0xFFFFFFFF;
    QRgb secondary = 0xFF4F6D8A;
    QRgb onSecondary = 0xFF000000;
    QRgb tertiary = 0xFF4F6D8A;
    QRgb onTertiary = 0xFFFFFFFF;
    QRgb error = 0xFFF87171;
    QRgb onError = 0xFF000000;
    QRgb surface = 0xFF17131E;
    QRgb onSurface = 0xFFEAEAF0;
    QRgb onSurfaceVariant = 0xFFA8A8B3;
    QRgb legacyBackground = 0xFF121212;
    QRgb onLegacyBackground = 0xFFFFFFFF;

    // Pages are transparent, so the wallpaper shows through.
    QRgb pageBackground = 0x00000000;

    OstrelTextStyle headlineLarge;
    OstrelTextStyle headlineMedium;
    OstrelTextStyle titleLarge;
    OstrelTextStyle titleMedium;
    OstrelTextStyle bodyLarge;
    OstrelTextStyle bodyMedium;
    OstrelTextStyle bodySmall;

    QRgb appBarBackground = 0x00000000;
    QRgb appBarForeground = 0xFFEAEAF0;

    QRgb filledButtonBackground = 0xFF635BD4;
    QRgb filledButtonForeground = 0xFFFFFFFF;
    int buttonRadius = 10;
    int buttonPaddingHorizontal = 24;
    int buttonPaddingVertical = 14;
    QRgb outlinedButtonForeground = 0xFFEAEAF0;
    QRgb outlinedButtonBorder = 0x22FFFFFF;
    QRgb textButtonForeground = 0xFF635BD4;

    QRgb cardColor = 0xFF17131E;
    int cardRadius = 20;

    QRgb switchThumbOn = 0xFFFFFFFF;
    QRgb switchThumbOff = 0xFF4F6D8A;
    // The accent at 70 % opacity.
    QRgb switchTrackOn = 0xB3635BD4;
    QRgb switchTrackOff = 0xA11C1730;

    QRgb navigationBarBackground = 0xFF0F0B1C;
    // The accent at 15 % opacity.
    QRgb navigationIndicator = 0x26635BD4;
    int navigationIndicatorRadius = 12;
    int navigationLabelSize = 11;
    QRgb navigationSelected = 0xFF635BD4;
    QRgb navigationUnselected = 0xFF6B6B7A;
    int navigationIconSize = 24;

    QRgb bottomSheetBackground = 0xFF17131E;
    // Top corners only; the bottom ones are square.
    int bottomSheetRadius = 20;

    QRgb dialogBackground = 0xFF17131E;
    int dialogRadius = 16;
    OstrelTextStyle dialogTitle;
    OstrelTextStyle dialogContent;

    QRgb snackBarBackground = 0xA11C1730;
    QRgb snackBarText = 0xFFEAEAF0;
    int snackBarRadius = 12;

    QRgb dividerColor = 0x14FFFFFF;
    double dividerThickness = 0.5;
};

// The App's only theme, used for both the light and the dark setting.
const OstrelThemeData &ostrelDarkTheme();

// Section labels: secondary text, 11, bold, spaced 1.2.
OstrelTextStyle ostrelSectionLabel(const OstrelColorScheme &colors);
// Accent labels: light orange, 11, bold, spaced 2.0.
OstrelTextStyle ostrelAccentLabel(const OstrelColorScheme &colors);

// The page background. Dark: top-left to bottom-right over gradientStart, gradientMid,
// gradientEnd and gradientEnd blended 22 % toward orange, at 0, 0.4, 0.75 and 1. Light: top to
// bottom over the first three, evenly spread.
OstrelGradient backgroundGradient(const OstrelColorScheme &colors, bool isDark);

// The palette accessors every view reads: `OstrelColorsX.colors.accent`,
// `OstrelColorsX.bgGradient`.
class OstrelColorsX : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(pelto::theme::OstrelColorScheme colors READ colors CONSTANT)
    Q_PROPERTY(bool isDark READ isDark CONSTANT)
    Q_PROPERTY(pelto::theme::OstrelGradient bgGradient READ bgGradient CONSTANT)
public:
    explicit OstrelColorsX(QObject *parent = nullptr);

    OstrelColorScheme colors() const { return ostrelDarkTheme().colors; }
    bool isDark() const { return ostrelDarkTheme().isDark; }
    OstrelGradient bgGradient() const;

    // `color` with its alpha replaced by `opacity` (0..1), e.g. the accent at 15 %.
    Q_INVOKABLE QColor withOpacity(const QColor &color, double opacity) const;
};

// The theme's text styles and control metrics for QML: `font: OstrelTheme.titleLarge.font;
// color: OstrelTheme.titleLarge.color`, `radius: OstrelTheme.buttonRadius`.
class OstrelTheme : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(pelto::theme::OstrelTextStyle headlineLarge READ headlineLarge CONSTANT)
    Q_PROPERTY(pelto::theme::OstrelTextStyle headlineMedium READ headlineMedium CONSTANT)
    Q_PROPERTY(pelto::theme::OstrelTextStyle titleLarge READ titleLarge CONSTANT)
    Q_PROPERTY(pelto::theme::OstrelTextStyle titleMedium READ titleMedium CONSTANT)
    Q_PROPERTY(pelto::theme::OstrelTextStyle bodyLarge READ bodyLarge CONSTANT)
    Q_PROPERTY(pelto::theme::OstrelTextStyle bodyMedium READ bodyMedium CONSTANT)
    Q_PROPERTY(pelto::theme::OstrelTextStyle bodySmall READ bodySmall CONSTANT)
    Q_PROPERTY(pelto::theme::OstrelTextStyle sectionLabel READ sectionLabel CONSTANT)
    Q_PROPERTY(pelto::theme::OstrelTextStyle accentLabel READ accentLabel CONSTANT)
    Q_PROPERTY(pelto::theme::OstrelTextStyle dialogTitle READ dialogTitle CONSTANT)
    Q_PROPERTY(pelto::theme::OstrelTextStyle dialogContent READ dialogContent CONSTANT)

    Q_PROPERTY(QString brandFontFamily READ brandFontFamily CONSTANT)
    Q_PROPERTY(QColor pageBackground READ pageBackground CONSTANT)
    Q_PROPERTY(QColor appBarBackground READ appBarBackground CONSTANT)
    Q_PROPERTY(QColor appBarForeground READ appBarForeground CONSTANT)

    Q_PROPERTY(QColor filledButtonBackground READ filledButtonBackground CONSTANT)
    Q_PROPERTY(QColor filledButtonForeground READ filledButtonForeground CONSTANT)
    Q_PROPERTY(int buttonRadius READ buttonRadius CONSTANT)
    Q_PROPERTY(int buttonPaddingHorizontal READ buttonPaddingHorizontal CONSTANT)
    Q_PROPERTY(int buttonPaddingVertical READ buttonPaddingVertical CONSTANT)
    Q_PROPERTY(QColor outlinedButtonForeground READ outlinedButtonForeground CONSTANT)
    Q_PROPERTY(QColor outlinedButtonBorder READ outlinedButtonBorder CONSTANT)
    Q_PROPERTY(QColor textButtonForeground READ textButtonForeground CONSTANT)

    Q_PROPERTY(QColor cardColor READ cardColor CONSTANT)
    Q_PROPERTY(int cardRadius READ cardRadius CONSTANT)

    Q_PROPERTY(QColor switchThumbOn READ switchThumbOn CONSTANT)
    Q_PROPERTY(QColor switchThumbOff READ switchThumbOff CONSTANT)
    Q_PROPERTY(QColor switchTrackOn READ switchTrackOn CONSTANT)
    Q_PROPERTY(QColor switchTrackOff READ switchTrackOff CONSTANT)

    Q_PROPERTY(QColor navigationBarBackground READ navigationBarBackground CONSTANT)
    Q_PROPERTY(QColor navigationIndicator READ navigationIndicator CONSTANT)
    Q_PROPERTY(int navigationIndicatorRadius READ navigationIndicatorRadius CONSTANT)
    Q_PROPERTY(int navigationLabelSize READ navigationLabelSize CONSTANT)
    Q_PROPERTY(QColor navigationSelected READ navigationSelected CONSTANT)
    Q_PROPERTY(QColor navigationUnselected READ navigationUnselected CONSTANT)
    Q_PROPERTY(int navigationIconSize READ navigationIconSize CONSTANT)

    Q_PROPERTY(QColor bottomSheetBackground READ bottomSheetBackground CONSTANT)
    Q_PROPERTY(int bottomSheetRadius READ bottomSheetRadius CONSTANT)

    Q_PROPERTY(QColor dialogBackground READ dialogBackground CONSTANT)
    Q_PROPERTY(int dialogRadius READ dialogRadius CONSTANT)

    Q_PROPERTY(QColor snackBarBackground READ snackBarBackground CONSTANT)
    Q_PROPERTY(QColor snackBarText READ snackBarText CONSTANT)
    Q_PROPERTY(int snackBarRadius READ snackBarRadius CONSTANT)

    Q_PROPERTY(QColor dividerColor READ dividerColor CONSTANT)
    Q_PROPERTY(double dividerThickness READ dividerThickness CONSTANT)
public:
    explicit OstrelTheme(QObject *parent = nullptr);

    OstrelTextStyle headlineLarge() const { return t().headlineLarge; }
    OstrelTextStyle headlineMedium() const { return t().headlineMedium; }
    OstrelTextStyle titleLarge() const { return t().titleLarge; }
    OstrelTextStyle titleMedium() const { return t().titleMedium; }
    OstrelTextStyle bodyLarge() const { return t().bodyLarge; }
    OstrelTextStyle bodyMedium() const { return t().bodyMedium; }
    OstrelTextStyle bodySmall() const { return t().bodySmall; }
    OstrelTextStyle sectionLabel() const { return ostrelSectionLabel(t().colors); }
    OstrelTextStyle accentLabel() const { return ostrelAccentLabel(t().colors); }
    OstrelTextStyle dialogTitle() const { return t().dialogTitle; }
    OstrelTextStyle dialogContent() const { return t().dialogContent; }

    // The product name's family (fonts-sora); every other text uses the default font.
    QString brandFontFamily() const { return QStringLiteral("Sora"); }
    QColor pageBackground() const { return c(t().pageBackground); }
    QColor appBarBackground() const { return c(t().appBarBackground); }
    QColor appBarForeground() const { return c(t().appBarForeground); }

    QColor filledButtonBackground() const { return c(t().filledButtonBackground); }
    QColor filledButtonForeground() const { return c(t().filledButtonForeground); }
    int buttonRadius() const { return t().buttonRadius; }
    int buttonPaddingHorizontal() const { return t().buttonPaddingHorizontal; }
    int buttonPaddingVertical() const { return t().buttonPaddingVertical; }
    QColor outlinedButtonForeground() const { return c(t().outlinedButtonForeground); }
    QColor outlinedButtonBorder() const { return c(t().outlinedButtonBorder); }
    QColor textButtonForeground() const { return c(t().textButtonForeground); }

    QColor cardColor() const { return c(t().cardColor); }
    int cardRadius() const { return t().cardRadius; }

    QColor switchThumbOn() const { return c(t().switchThumbOn); }
    QColor switchThumbOff() const { return c(t().switchThumbOff); }
    QColor switchTrackOn() const { return c(t().switchTrackOn); }
    QColor switchTrackOff() const { return c(t().switchTrackOff); }

    QColor navigationBarBackground() const { return c(t().navigationBarBackground); }
    QColor navigationIndicator() const { return c(t().navigationIndicator); }
    int navigationIndicatorRadius() const { return t().navigationIndicatorRadius; }
    int navigationLabelSize() const { return t().navigationLabelSize; }
    QColor navigationSelected() const { return c(t().navigationSelected); }
    QColor navigationUnselected() const { return c(t().navigationUnselected); }
    int navigationIconSize() const { return t().navigationIconSize; }

    QColor bottomSheetBackground() const { return c(t().bottomSheetBackground); }
    int bottomSheetRadius() const { return t().bottomSheetRadius; }

    QColor dialogBackground() const { return c(t().dialogBackground); }
    int dialogRadius() const { return t().dialogRadius; }

    QColor snackBarBackground() const { return c(t().snackBarBackground); }
    QColor snackBarText() const { return c(t().snackBarText); }
    int snackBarRadius() const { return t().snackBarRadius; }

    QColor dividerColor() const { return c(t().dividerColor); }
    double dividerThickness() const { return t().dividerThickness; }

private:
    static const OstrelThemeData &t() { return ostrelDarkTheme(); }
    static QColor c(QRgb argb) { return QColor::fromRgba(argb); }

    // --- page layout ---
public:
    // A page's padding at each side from the whole window's width, not the page's (the frame's
    // sidebar is not counted out): 12 % above 1400, 8 % above 1100, else 52.
    Q_INVOKABLE double pageSidePadding(double windowWidth) const;
};

} // namespace pelto::theme
