import QtQuick
import QtTest
import Pelto

// The theme as the views read it: palette slots, text styles as fonts, the page gradient, and a
// glass card sizing itself around its content.
TestCase {
    id: testCase
    name: "Theme"
    width: 400
    height: 300
    when: windowShown

    Component {
        id: styledText
        Text {
            text: "Focus"
            font: OstrelTheme.titleLarge.font
            color: OstrelTheme.titleLarge.color
        }
    }

    Component {
        id: paddedCard
        GlassCard {
            padding: 16
            Rectangle { implicitWidth: 100; width: 100; height: 40; color: "red" }
        }
    }

    function test_paletteFromQml() {
        compare(OstrelColorsX.colors.accent, Qt.color("#635BD4"))
        compare(OstrelColorsX.colors.glassFill, Qt.color("#8A171220"))
        verify(OstrelColorsX.isDark)
        const same = OstrelColorsX.colors.lerp(null, 0.5)
        compare(same.accent, OstrelColorsX.colors.accent)
    }

    function test_gradientFromQml() {
        const g = OstrelColorsX.bgGradient
        compare(g.count, 4)
        compare(g.positions.length, 4)
        compare(g.colorAt(0), OstrelColorsX.colors.gradientStart)
        compare(g.endX, 1)
        compare(g.endY, 1)
    }

    function test_textStyleAsFont() {
        const label = createTemporaryObject(styledText, testCase)
        compare(label.font.pixelSize, 20)
        compare(label.font.weight, Font.DemiBold)
        compare(label.color, Qt.color("#EAEAF0"))
        compare(OstrelTheme.sectionLabel.font.letterSpacing, 1.1875)
        compare(OstrelTheme.buttonRadius, 10)
        compare(OstrelTheme.dialogTitle.pixelSize, 17)
    }

    function test_glassCardWrapsItsContent() {
        const card = createTemporaryObject(paddedCard, testCase)
        compare(card.width, 132)
        compare(card.height, 72)
        compare(card.radius, 20)
        card.width = 300
        compare(card.width, 300)
    }
}
