#pragma once

#include <QtQmlIntegration>

namespace pelto::presets {

// How a preset card lays out its focus applications' icons: at most nine, in a grid of two
// columns (larger icons) up to four applications and three columns above. Value; any thread.
struct PresetIconGrid {
    Q_GADGET
    QML_VALUE_TYPE(presetIconGrid)
    // Icons shown (0..9); cells after them in the last row stay empty.
    Q_PROPERTY(int shown MEMBER shown)
    Q_PROPERTY(int columns MEMBER columns)
    Q_PROPERTY(int rows MEMBER rows)
    Q_PROPERTY(int iconSide MEMBER iconSide)
    Q_PROPERTY(int gap MEMBER gap)
public:
    static constexpr int kMaxShown = 9;

    int shown = 0;
    int columns = 2;
    int rows = 0;
    int iconSide = 22;
    int gap = 6;

    static PresetIconGrid forApps(qsizetype appCount);

    bool operator==(const PresetIconGrid &other) const = default;
};

} // namespace pelto::presets
