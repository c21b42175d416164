#include "core/platform/Preferences.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include <nlohmann/json.hpp>

#include <map>
#include <variant>

namespace pelto::platform {

namespace {
using Value = std::variant<QString, bool, qint64, double, QStringList>;
using Json = nlohmann::ordered_json;

std::optional<Value> fromJson(const Json &json) {
    switch (json.type()) {
    case Json::value_t::string:
        return QString::fromStdString(json.get<std::string>());
    case Json::value_t::boolean:
        return json.get<bool>();
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
        return static_cast<qint64>(json.get<std::int64_t>());
    case Json::value_t::number_float:
        return json.get<double>();
    case Json::value_t::array: {
        // A hand-edited list keeps its text items: dropping the whole key would let a
        // reader that seeds absent keys write over what the user had.
        QStringList list;
        for (const Json &item : json) {
            if (item.is_string())
                list << QString::fromStdString(item.get<std::string>());
        }
        return list;
    }
    default:
        return std::nullopt;
    }
}

Json toJson(const Value &value) {
    return std::visit(
        [](const auto &v) -> Json {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, QString>) {
                return v.toStdString();
            } else if constexpr (std::is_same_v<T, QStringList>) {
                Json array = Json::array();
                for (const QString &s : v)
                    array.push_back(s.toStdString());
                return array;
            } else {
                // bool, qint64 and double keep their JSON kinds (2 vs 2.0), so a reload gives
                // back the type that was written.
                return v;
            }
        },
        value);
}
} // namespace

struct Preferences::Private {
    QString path;
    std::map<QString, Value> values;
    bool dirty = false;
    bool flushQueued = false;

    template <typename T> std::optional<T> get(const QString &key) const {
        const auto it = values.find(key);
        if (it == values.end())
            return std::nullopt;
        if (const T *v = std::get_if<T>(&it->second))
            return *v;
        return std::nullopt;
    }
};

std::unique_ptr<Preferences> Preferences::load(const QString &path, QObject *parent) {
    std::unique_ptr<Preferences> prefs(new Preferences(parent));
    prefs->d->path = path;
    QFile file(path);
    if (!file.exists())
        return prefs;
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning().noquote() << "Preferences: cannot read" << path << ":" << file.errorString();
        return prefs;
    }
    const QByteArray bytes = file.readAll();
    const Json root = Json::parse(bytes.constBegin(), bytes.constEnd(), nullptr, false);
    if (!root.is_object()) {
        qWarning().noquote() << "Preferences: ignoring unreadable file" << path;
        return prefs;
    }
    for (const auto &[key, json] : root.items()) {
        if (std::optional<Value> value = fromJson(json))
            prefs->d->values.emplace(QString::fromStdString(key), std::move(*value));
    }
    return prefs;
}

QString Preferences::defaultPath() {
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) +
           QStringLiteral("/preferences.json");
}

Preferences::Preferences(QObject *parent)
    : QObject(parent)
    , d(std::make_unique<Private>()) {}

Preferences::~Preferences() {
    if (d->dirty)
        flush();
}

std::optional<QString> Preferences::getString(const QString &key) const {
    return d->get<QString>(key);
}
std::optional<bool> Preferences::getBool(const QString &key) const {
    return d->get<bool>(key);
}
std::optional<qint64> Preferences::getInt(const QString &key) const {
    return d->get<qint64>(key);
}
std::optional<double> Preferences::getDouble(const QString &key) const {
    return d->get<double>(key);
}
std::optional<QStringList> Preferences::getStringList(const QString &key) const {
    return d->get<QStringList>(key);
}

void Preferences::setString(const QString &key, const QString &value) {
    d->values[key] = value;
    scheduleFlush();
    emit changed(key);
}
void Preferences::setBool(const QString &key, bool value) {
    d->values[key] = value;
    scheduleFlush();
    emit changed(key);
}
void Preferences::setInt(const QString &key, qint64 value) {
    d->values[key] = value;
    scheduleFlush();
    emit changed(key);
}
void Preferences::setDouble(const QString &key, double value) {
    d->values[key] = value;
    scheduleFlush();
    emit changed(key);
}
void Preferences::setStringList(const QString &key, const QStringList &value) {
    d->values[key] = value;
    scheduleFlush();
    emit changed(key);
}

bool Preferences::containsKey(const QString &key) const {
    return d->values.contains(key);
}

QStringList Preferences::keys() const {
    QStringList out;
    for (const auto &[key, value] : d->values)
        out << key;
    return out;
}

void Preferences::remove(const QString &key) {
    if (d->values.erase(key) == 0)
        return;
    scheduleFlush();
    emit changed(key);
}

void Preferences::clear() {
    const QStringList removed = keys();
    d->values.clear();
    scheduleFlush();
    for (const QString &key : removed)
        emit changed(key);
}

void Preferences::scheduleFlush() {
    d->dirty = true;
    if (d->flushQueued)
        return;
    d->flushQueued = true;
    // Zero-delay and queued, so a burst of writes in one event-loop pass costs one file write.
    QMetaObject::invokeMethod(
        this,
        [this] {
            d->flushQueued = false;
            if (d->dirty)
                flush();
        },
        Qt::QueuedConnection);
}

bool Preferences::flush() {
    Json root = Json::object();
    for (const auto &[key, value] : d->values)
        root[key.toStdString()] = toJson(value);
    const std::string text = root.dump(2);

    if (!QDir().mkpath(QFileInfo(d->path).absolutePath())) {
        qWarning().noquote() << "Preferences: cannot create the folder of" << d->path;
        return false;
    }
    QSaveFile file(d->path);
    if (!file.open(QIODevice::WriteOnly)) {
        qWarning().noquote() << "Preferences: cannot write" << d->path << ":" << file.errorString();
        return false;
    }
    // The store holds the backend session: owner-only before any byte is written. QSaveFile
    // applies this to its temporary file, which the commit renames into place.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    file.write(text.data(), static_cast<qint64>(text.size()));
    if (!file.commit()) {
        qWarning().noquote() << "Preferences: cannot write" << d->path << ":" << file.errorString();
        return false;
    }
    d->dirty = false;
    return true;
}

QString Preferences::path() const {
    return d->path;
}

} // namespace pelto::platform
