#pragma once

#include <QMetaType>
#include <QString>
#include <QtQmlIntegration>

namespace pelto::home {

// The daily-goal picker: the minutes that "Set Goal" would store and where the wheel stands.
// Published by GoalPickerController.
struct GoalPickerState {
    Q_GADGET
    QML_VALUE_TYPE(goalPickerState)
    Q_PROPERTY(int selected MEMBER selected)
    Q_PROPERTY(int wheelIndex MEMBER wheelIndex)
    Q_PROPERTY(QString label READ label)
public:
    int selected = 0;
    int wheelIndex = 0;

    bool operator==(const GoalPickerState &other) const = default;

    QString label() const;
};

} // namespace pelto::home

Q_DECLARE_METATYPE(pelto::home::GoalPickerState)
