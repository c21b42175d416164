#pragma once

#include <QList>
#include <QPair>
#include <QString>

#include <optional>

namespace pelto::platform {

// What a service manager needs to run a background program for the user: the program (started
// without arguments), the file its output is appended to and the environment it gets.
struct ServiceDefinition {
    QString executable;
    QString logPath;
    // In the order they are written; a name appears at most once.
    QList<QPair<QString, QString>> environment;

    // The value given to `name`, or none when the definition leaves it unset.
    std::optional<QString> environmentValue(const QString &name) const {
        for (const auto &[key, value] : environment) {
            if (key == name) {
                return value;
            }
        }
        return std::nullopt;
    }
};

} // namespace pelto::platform
