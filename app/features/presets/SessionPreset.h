#pragma once

#include <pelto/Host.h>

#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QtQmlIntegration>

#include <cstdint>
#include <optional>

namespace pelto::presets {

// A named template of a deep-work session, as stored (one JSON text per preset) under
// "session_presets" and "last_session_preset". Immutable value; any thread.
//
// Decoding is strict about types: a key holding a value of another kind (a text or a fraction
// where the minutes belong, a number where the list belongs, a list entry that is not a text)
// fails the whole entry, and every reader drops that entry. An absent or null key takes its
// default. Minutes whose seconds do not fit 32 bits fail too: the session counts its length in
// seconds.
struct SessionPreset {
    Q_GADGET
    QML_VALUE_TYPE(sessionPreset)
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(int durationMinutes MEMBER durationMinutes)
    Q_PROPERTY(bool autoSuppress MEMBER autoSuppress)
    Q_PROPERTY(QStringList focusApps MEMBER focusApps)
public:
    static constexpr auto kDefaultName = "Untitled";
    static constexpr int kDefaultMinutes = 25;
    // The longest length whose seconds still fit a signed 32-bit number; a session shorter than
    // a minute (or of a negative length) cannot be run.
    static constexpr std::int64_t kMaxMinutes = INT32_MAX / 60;
    static constexpr std::int64_t kMinMinutes = 1;

    QString name = QString::fromLatin1(kDefaultName);
    int durationMinutes = kDefaultMinutes;
    bool autoSuppress = true;
    // Application ids, in the order chosen.
    QStringList focusApps;

    // Equality is by all four fields; two presets may share a name and still differ.
    bool operator==(const SessionPreset &other) const = default;

    // {"name", "durationMinutes", "autoSuppress", "focusApps"}, in that key order.
    Value toJson() const;
    // The compact JSON text of toJson(): the stored form.
    QString toJsonText() const;

    static std::optional<SessionPreset> fromJson(const Value &json);
    // None for text that is not JSON, not an object, or not a valid preset.
    static std::optional<SessionPreset> fromJsonText(const QString &text);

    // Whether `minutes` is a length a session can run for (at least one minute, its seconds fit
    // 32 bits).
    static bool minutesFit(std::int64_t minutes) {
        return minutes >= kMinMinutes && minutes <= kMaxMinutes;
    }
};

} // namespace pelto::presets

Q_DECLARE_METATYPE(pelto::presets::SessionPreset)
