#include "features/presets/SessionPreset.h"

namespace pelto::presets {

namespace {

// A key that is missing or null takes its default; any other value must have the right kind.
const Value *present(const Value &object, const char *key) {
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return nullptr;
    return &*it;
}

QString text(const Value &json) {
    const auto &s = json.get_ref<const std::string &>();
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

} // namespace

Value SessionPreset::toJson() const {
    Value json = Value::object();
    json["name"] = name.toStdString();
    json["durationMinutes"] = durationMinutes;
    json["autoSuppress"] = autoSuppress;
    Value apps = Value::array();
    for (const QString &app : focusApps)
        apps.push_back(app.toStdString());
    json["focusApps"] = std::move(apps);
    return json;
}

QString SessionPreset::toJsonText() const {
    // QString gives valid UTF-8, so the replacement handler never fires; it keeps dump() from
    // throwing should that ever change.
    const std::string out = toJson().dump(-1, ' ', false, Value::error_handler_t::replace);
    return QString::fromUtf8(out.data(), static_cast<qsizetype>(out.size()));
}

std::optional<SessionPreset> SessionPreset::fromJson(const Value &json) {
    if (!json.is_object())
        return std::nullopt;
    SessionPreset preset;
    if (const Value *name = present(json, "name")) {
        if (!name->is_string())
            return std::nullopt;
        preset.name = text(*name);
    }
    if (const Value *minutes = present(json, "durationMinutes")) {
        // A whole number only: 25.0 parses as a fraction and is refused like "25".
        std::int64_t value = 0;
        if (minutes->is_number_unsigned()) {
            const auto u = minutes->get<std::uint64_t>();
            if (u > static_cast<std::uint64_t>(kMaxMinutes))
                return std::nullopt;
            value = static_cast<std::int64_t>(u);
        } else if (minutes->is_number_integer()) {
            value = minutes->get<std::int64_t>();
        } else {
            return std::nullopt;
        }
        if (!minutesFit(value))
            return std::nullopt;
        preset.durationMinutes = static_cast<int>(value);
    }
    if (const Value *suppress = present(json, "autoSuppress")) {
        if (!suppress->is_boolean())
            return std::nullopt;
        preset.autoSuppress = suppress->get<bool>();
    }
    if (const Value *apps = present(json, "focusApps")) {
        if (!apps->is_array())
            return std::nullopt;
        for (const Value &app : *apps) {
            if (!app.is_string())
                return std::nullopt;
            preset.focusApps.append(text(app));
        }
    }
    return preset;
}

std::optional<SessionPreset> SessionPreset::fromJsonText(const QString &text) {
    const QByteArray bytes = text.toUtf8();
    const Value json = Value::parse(bytes.constBegin(), bytes.constEnd(), nullptr, false);
    if (json.is_discarded())
        return std::nullopt;
    return fromJson(json);
}

} // namespace pelto::presets
