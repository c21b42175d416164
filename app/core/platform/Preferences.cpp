#include "core/platform/Preferences.h"

#include "core/platform/Clock.h"

#include <QDateTime>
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

// The store writes one top-level entry per line group, each starting on a line indented by
// exactly two spaces (dump(2)); a damaged file is cut at those lines and each piece parsed on
// its own, so a stray byte or comma costs only the entry it falls into. A piece that does not
// parse alone, or holds more than one key, is dropped rather than guessed at.
std::vector<std::pair<std::string, Json>> wellFormedEntries(const QByteArray &bytes) {
    std::vector<QByteArray> pieces;
    for (const QByteArray &line : bytes.split('\n')) {
        if (line.startsWith("  \""))
            pieces.emplace_back();
        if (!pieces.empty())
            pieces.back() += line + '\n';
    }
    std::vector<std::pair<std::string, Json>> entries;
    for (const QByteArray &piece : pieces) {
        // The last entry carries the object's closing brace, the others a separating comma.
        QByteArray text = piece.trimmed();
        for (bool closing : {false, true}) {
            if (closing) {
                if (!text.endsWith('}'))
                    break;
                text.chop(1);
                text = text.trimmed();
            }
            QByteArray entry = text;
            if (entry.endsWith(','))
                entry.chop(1);
            const QByteArray object = '{' + entry + '}';
            const Json parsed = Json::parse(object.constBegin(), object.constEnd(), nullptr, false);
            if (parsed.is_object() && parsed.size() == 1) {
                entries.emplace_back(parsed.begin().key(), parsed.begin().value());
                break;
            }
        }
    }
    return entries;
}

// A damaged file may hold a changed byte inside a value that still parses; a credential that
// may be wrong is worth less than signing in again.
bool isCredential(const std::string &key) {
    return QString::fromStdString(key).contains(QLatin1String("token"), Qt::CaseInsensitive);
}

// "20261217T053012Z", for file names.
QString compactUtcNow() {
    return QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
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
    // The file on disk could not be read nor moved aside: it is not written over.
    bool keepFile = false;
    std::optional<Recovery> recovery;
    std::optional<QString> writeProblem;
    std::unique_ptr<Timer> retryTimer;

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
    if (QFileInfo(path).isDir()) {
        qWarning().noquote() << "Preferences: cannot read" << path << ": it is a folder";
        return prefs;
    }
    QByteArray bytes;
    QString reason;
    if (file.open(QIODevice::ReadOnly)) {
        bytes = file.readAll();
        if (file.error() != QFileDevice::NoError)
            reason = file.errorString();
        file.close();
    } else {
        reason = file.errorString();
    }
    Json root;
    if (reason.isEmpty()) {
        root = Json::parse(bytes.constBegin(), bytes.constEnd(), nullptr, false);
        if (root.is_discarded())
            reason = QStringLiteral("not valid JSON");
        else if (!root.is_object())
            reason = QStringLiteral("not a JSON object");
    }
    if (reason.isEmpty()) {
        for (const auto &[key, json] : root.items()) {
            if (std::optional<Value> value = fromJson(json))
                prefs->d->values.emplace(QString::fromStdString(key), std::move(*value));
        }
        return prefs;
    }

    // Written over, the file would be lost with everything in it (the session, onboarding,
    // presets, the device id); it is kept for whoever wants to look at it or mend it.
    Recovery recovery;
    recovery.reason = reason;
    const QString aside = path + QStringLiteral(".corrupt-") + compactUtcNow();
    if (QFile::rename(path, aside))
        recovery.movedTo = aside;
    else
        prefs->d->keepFile = true;
    for (const auto &[key, json] : wellFormedEntries(bytes)) {
        if (isCredential(key))
            continue;
        if (std::optional<Value> value = fromJson(json)) {
            prefs->d->values.insert_or_assign(QString::fromStdString(key), std::move(*value));
            ++recovery.keptEntries;
        }
    }
    if (recovery.movedTo.isEmpty()) {
        qWarning().noquote() << "Preferences:" << path
                             << "is damaged (" + reason +
                                    ") and could not be moved aside; it is left as it is and "
                                    "nothing is saved during this run";
    } else {
        qWarning().noquote() << "Preferences:" << path
                             << "is damaged (" + reason + ") — moved it to" << aside << "and kept"
                             << recovery.keptEntries << "of its settings";
        // The kept entries go to a new file at once, so the next start finds them.
        if (recovery.keptEntries > 0)
            prefs->scheduleFlush();
    }
    prefs->d->recovery = std::move(recovery);
    return prefs;
}

std::optional<Preferences::Recovery> Preferences::recovery() const {
    return d->recovery;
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
    if (d->keepFile) {
        d->dirty = false;
        return false;
    }
    const bool written = write();
    // Everything stays in memory and dirty; the next change or the retry writes it all.
    if (!written && d->retryTimer && !d->retryTimer->isActive())
        d->retryTimer->start(kRetryInterval, true);
    if (written && d->retryTimer)
        d->retryTimer->stop();
    return written;
}

bool Preferences::write() {
    Json root = Json::object();
    for (const auto &[key, value] : d->values)
        root[key.toStdString()] = toJson(value);
    const std::string text = root.dump(2);

    const auto failed = [this](const QString &reason) {
        if (d->writeProblem != reason)
            qWarning().noquote() << "Preferences: cannot write" << d->path << ":" << reason
                                 << "— keeping the changes in memory until it can be written";
        setWriteProblem(reason);
        return false;
    };
    const QFileInfo info(d->path);
    if (!QDir().mkpath(info.absolutePath()))
        return failed(QStringLiteral("its folder cannot be made"));
    // QSaveFile would only say that it cannot rename its temporary file.
    if (info.isDir())
        return failed(QStringLiteral("a folder is in its place"));
    QSaveFile file(d->path);
    if (!file.open(QIODevice::WriteOnly))
        return failed(file.errorString());
    // The store holds the backend session: owner-only before any byte is written. QSaveFile
    // applies this to its temporary file, which the commit renames into place.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // The bytes are checked before the commit: a write that fails while the commit empties the
    // buffer (a full disk) is not seen by it, and an empty file would take the old one's place.
    if (file.write(text.data(), static_cast<qint64>(text.size())) != qint64(text.size()) ||
        !file.flush()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        return failed(reason);
    }
    if (!file.commit())
        return failed(file.errorString());
    d->dirty = false;
    if (d->writeProblem)
        qWarning().noquote() << "Preferences:" << d->path << "written again";
    setWriteProblem(std::nullopt);
    return true;
}

void Preferences::setWriteProblem(std::optional<QString> problem) {
    if (problem == d->writeProblem)
        return;
    d->writeProblem = std::move(problem);
    emit writeProblemChanged();
}

std::optional<QString> Preferences::writeProblem() const {
    return d->writeProblem;
}

void Preferences::setClock(Clock *clock) {
    d->retryTimer = clock ? clock->createTimer() : nullptr;
    if (!d->retryTimer)
        return;
    connect(d->retryTimer.get(), &Timer::timeout, this, [this] {
        if (d->dirty)
            flush();
        else
            d->retryTimer->stop();
    });
    if (d->writeProblem)
        d->retryTimer->start(kRetryInterval, true);
}

QString Preferences::path() const {
    return d->path;
}

} // namespace pelto::platform
