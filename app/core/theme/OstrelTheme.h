#pragma once

// The App's look as named tokens for QML: fixed colours, text styles, type scale, radii and
// spacing. Over 400 lines because every token is a property with its getter, one or two lines
// each; the tokens belong together so a view finds each name in one file.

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

    // --- Named tokens for the views: fixed colours outside the palette, the type scale, radii
    // and spacing. Views write these names, never the numbers (tests/scripts checks colours).
    // Fixed colours outside the palette (which holds only the palette's own slots).
    QRgb white = 0xFFFFFFFF;
    QRgb black = 0xFF000000;
    // The dark fill behind the window's pages and under the wallpaper before it plays.
    QRgb windowBackground = 0xFF0B0B0F;
    QRgb wallpaperUnderlay = 0xFF0B0D12;
    // The sign-in page's plain backdrop when no video plays.
    QRgb authBackdrop = 0xFF0D0D0F;
    // The light sign-in button pressed.
    QRgb lightButtonPressed = 0xFFE6E6E6;
    // The selected sidebar entry's gradient, light to deep.
    QRgb selectionLight = 0xFF7B6FE0;
    QRgb selectionDeep = 0xFF5149C2;
    // Category and chart colours beyond the palette.
    QRgb sky = 0xFF7DD3FC;
    QRgb grey = 0xFF9CA3AF;
    QRgb fuchsia = 0xFFE879F9;

    // The type scale, in pixels, smallest first.
    int fontMicro = 7;
    int fontTiny = 9;
    int fontCaptionSmall = 10;
    int fontCaption = 11;
    int fontSmall = 12;
    int fontLabel = 13;
    int fontBody = 14;
    int fontBodyLarge = 15;
    int fontSubtitle = 16;
    int fontTitleSmall = 17;
    int fontTitle = 20;
    int fontTitleLarge = 22;
    int fontHeadlineSmall = 28;
    int fontHeadline = 30;
    int fontHeadlineLarge = 32;
    int fontDisplaySmall = 40;
    int fontDisplay = 44;
    int fontDisplayLarge = 48;
    int fontHero = 52;
    int fontHeroLarge = 64;

    // Corner radii (buttonRadius, cardRadius and dialogRadius above are 10, 20 and 16).
    int radiusXs = 4;
    int radiusS = 8;
    int radiusM = 12;
    int radiusMl = 14;
    int radiusL = 16;
    int radiusXl = 20;
    int radiusXxl = 24;

    // Spacing between and around items.
    int spacingXxs = 2;
    int spacingXs = 4;
    int spacingS = 8;
    int spacingSm = 10;
    int spacingM = 12;
    int spacingMl = 14;
    int spacingL = 16;
    int spacingXl = 20;
    int spacingXxl = 24;
    int spacingHuge = 32;
    // A page's side padding below 1100 px of window width; wider windows pad by a share of it.
    int pageSidePaddingCompact = 52;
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

    // Named tokens (see OstrelThemeData).
    Q_PROPERTY(QColor white READ white CONSTANT)
    Q_PROPERTY(QColor black READ black CONSTANT)
    Q_PROPERTY(QColor windowBackground READ windowBackground CONSTANT)
    Q_PROPERTY(QColor wallpaperUnderlay READ wallpaperUnderlay CONSTANT)
    Q_PROPERTY(QColor authBackdrop READ authBackdrop CONSTANT)
    Q_PROPERTY(QColor lightButtonPressed READ lightButtonPressed CONSTANT)
    Q_PROPERTY(QColor selectionLight READ selectionLight CONSTANT)
    Q_PROPERTY(QColor selectionDeep READ selectionDeep CONSTANT)
    Q_PROPERTY(QColor sky READ sky CONSTANT)
    Q_PROPERTY(QColor grey READ grey CONSTANT)
    Q_PROPERTY(QColor fuchsia READ fuchsia CONSTANT)
    Q_PROPERTY(int fontMicro READ fontMicro CONSTANT)
    Q_PROPERTY(int fontTiny READ fontTiny CONSTANT)
    Q_PROPERTY(int fontCaptionSmall READ fontCaptionSmall CONSTANT)
    Q_PROPERTY(int fontCaption READ fontCaption CONSTANT)
    Q_PROPERTY(int fontSmall READ fontSmall CONSTANT)
    Q_PROPERTY(int fontLabel READ fontLabel CONSTANT)
    Q_PROPERTY(int fontBody READ fontBody CONSTANT)
    Q_PROPERTY(int fontBodyLarge READ fontBodyLarge CONSTANT)
    Q_PROPERTY(int fontSubtitle READ fontSubtitle CONSTANT)
    Q_PROPERTY(int fontTitleSmall READ fontTitleSmall CONSTANT)
    Q_PROPERTY(int fontTitle READ fontTitle CONSTANT)
    Q_PROPERTY(int fontTitleLarge READ fontTitleLarge CONSTANT)
    Q_PROPERTY(int fontHeadlineSmall READ fontHeadlineSmall CONSTANT)
    Q_PROPERTY(int fontHeadline READ fontHeadline CONSTANT)
    Q_PROPERTY(int fontHeadlineLarge READ fontHeadlineLarge CONSTANT)
    Q_PROPERTY(int fontDisplaySmall READ fontDisplaySmall CONSTANT)
    Q_PROPERTY(int fontDisplay READ fontDisplay CONSTANT)
    Q_PROPERTY(int fontDisplayLarge READ fontDisplayLarge CONSTANT)
    Q_PROPERTY(int fontHero READ fontHero CONSTANT)
    Q_PROPERTY(int fontHeroLarge READ fontHeroLarge CONSTANT)
    Q_PROPERTY(int radiusXs READ radiusXs CONSTANT)
    Q_PROPERTY(int radiusS READ radiusS CONSTANT)
    Q_PROPERTY(int radiusM READ radiusM CONSTANT)
    Q_PROPERTY(int radiusMl READ radiusMl CONSTANT)
    Q_PROPERTY(int radiusL READ radiusL CONSTANT)
    Q_PROPERTY(int radiusXl READ radiusXl CONSTANT)
    Q_PROPERTY(int radiusXxl READ radiusXxl CONSTANT)
    Q_PROPERTY(int spacingXxs READ spacingXxs CONSTANT)
    Q_PROPERTY(int spacingXs READ spacingXs CONSTANT)
    Q_PROPERTY(int spacingS READ spacingS CONSTANT)
    Q_PROPERTY(int spacingSm READ spacingSm CONSTANT)
    Q_PROPERTY(int spacingM READ spacingM CONSTANT)
    Q_PROPERTY(int spacingMl READ spacingMl CONSTANT)
    Q_PROPERTY(int spacingL READ spacingL CONSTANT)
    Q_PROPERTY(int spacingXl READ spacingXl CONSTANT)
    Q_PROPERTY(int spacingXxl READ spacingXxl CONSTANT)
    Q_PROPERTY(int spacingHuge READ spacingHuge CONSTANT)
    Q_PROPERTY(int pageSidePaddingCompact READ pageSidePaddingCompact CONSTANT)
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

    // Named tokens.
    QColor white() const { return c(t().white); }
    QColor black() const { return c(t().black); }
    QColor windowBackground() const { return c(t().windowBackground); }
    QColor wallpaperUnderlay() const { return c(t().wallpaperUnderlay); }
    QColor authBackdrop() const { return c(t().authBackdrop); }
    QColor lightButtonPressed() const { return c(t().lightButtonPressed); }
    QColor selectionLight() const { return c(t().selectionLight); }
    QColor selectionDeep() const { return c(t().selectionDeep); }
    QColor sky() const { return c(t().sky); }
    QColor grey() const { return c(t().grey); }
    QColor fuchsia() const { return c(t().fuchsia); }
    int fontMicro() const { return t().fontMicro; }
    int fontTiny() const { return t().fontTiny; }
    int fontCaptionSmall() const { return t().fontCaptionSmall; }
    int fontCaption() const { return t().fontCaption; }
    int fontSmall() const { return t().fontSmall; }
    int fontLabel() const { return t().fontLabel; }
    int fontBody() const { return t().fontBody; }
    int fontBodyLarge() const { return t().fontBodyLarge; }
    int fontSubtitle() const { return t().fontSubtitle; }
    int fontTitleSmall() const { return t().fontTitleSmall; }
    int fontTitle() const { return t().fontTitle; }
    int fontTitleLarge() const { return t().fontTitleLarge; }
    int fontHeadlineSmall() const { return t().fontHeadlineSmall; }
    int fontHeadline() const { return t().fontHeadline; }
    int fontHeadlineLarge() const { return t().fontHeadlineLarge; }
    int fontDisplaySmall() const { return t().fontDisplaySmall; }
    int fontDisplay() const { return t().fontDisplay; }
    int fontDisplayLarge() const { return t().fontDisplayLarge; }
    int fontHero() const { return t().fontHero; }
    int fontHeroLarge() const { return t().fontHeroLarge; }
    int radiusXs() const { return t().radiusXs; }
    int radiusS() const { return t().radiusS; }
    int radiusM() const { return t().radiusM; }
    int radiusMl() const { return t().radiusMl; }
    int radiusL() const { return t().radiusL; }
    int radiusXl() const { return t().radiusXl; }
    int radiusXxl() const { return t().radiusXxl; }
    int spacingXxs() const { return t().spacingXxs; }
    int spacingXs() const { return t().spacingXs; }
    int spacingS() const { return t().spacingS; }
    int spacingSm() const { return t().spacingSm; }
    int spacingM() const { return t().spacingM; }
    int spacingMl() const { return t().spacingMl; }
    int spacingL() const { return t().spacingL; }
    int spacingXl() const { return t().spacingXl; }
    int spacingXxl() const { return t().spacingXxl; }
    int spacingHuge() const { return t().spacingHuge; }
    int pageSidePaddingCompact() const { return t().pageSidePaddingCompact; }
    // White or black at `opacity` (0..1): the veils, hairlines and shadows drawn over the glass.
    Q_INVOKABLE QColor whiteAt(double opacity) const;
    Q_INVOKABLE QColor blackAt(double opacity) const;
    // A page's side padding for a window `windowWidth` wide: 12 % past 1400 px, 8 % past 1100,
    // else pageSidePaddingCompact.
    Q_INVOKABLE double pageSidePadding(double windowWidth) const;

private:
    static const OstrelThemeData &t() { return ostrelDarkTheme(); }
    static QColor c(QRgb argb) { return QColor::fromRgba(argb); }
};

} // namespace pelto::theme
