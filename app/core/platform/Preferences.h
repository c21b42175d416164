#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <chrono>
#include <memory>
#include <optional>

namespace pelto::platform {

class Clock;
class Timer;

// The App's key-value preferences store: one JSON file (mode 0600, since it holds the backend
// session). Values are typed and kept in memory; a write is visible to every later read at once
// and reaches the disk shortly after (written whole with QSaveFile). A value read with the wrong
// type reads as absent; a list read from the file keeps only its text items. UI thread only.
//
// A file that cannot be written (a full disk, a folder in its place, a folder that cannot be
// made) loses nothing of the run: the values stay in memory, so a sign-out holds, and the whole
// store is written again with the next change and, given a clock, every 30 seconds until it can
// be. writeProblem() says why meanwhile.
class Preferences : public QObject {
    Q_OBJECT
public:
    // Loads the store at `path` (a missing file is an empty store; the folder is created on the
    // first write). A file that cannot be read or is not a JSON object is moved aside, before
    // anything is written, as `<path>.corrupt-<UTC time>`; the store keeps the well-formed
    // top-level entries of its own layout, except credentials (keys naming a token). When the
    // file cannot be moved aside, nothing is written over it for the rest of the run.
    static std::unique_ptr<Preferences> load(const QString &path, QObject *parent = nullptr);
    // The default location: AppDataLocation/preferences.json.
    static QString defaultPath();

    ~Preferences() override;

    std::optional<QString> getString(const QString &key) const;
    std::optional<bool> getBool(const QString &key) const;
    std::optional<qint64> getInt(const QString &key) const;
    std::optional<double> getDouble(const QString &key) const;
    std::optional<QStringList> getStringList(const QString &key) const;

    void setString(const QString &key, const QString &value);
    void setBool(const QString &key, bool value);
    void setInt(const QString &key, qint64 value);
    void setDouble(const QString &key, double value);
    void setStringList(const QString &key, const QStringList &value);

    bool containsKey(const QString &key) const;
    QStringList keys() const;
    void remove(const QString &key);
    void clear();

    // Writes pending changes now; returns false when the file could not be written.
    bool flush();
    QString path() const;

    // How often a file that could not be written is tried again, given a clock.
    static constexpr std::chrono::seconds kRetryInterval{30};
    // The clock whose timer tries the file again while it cannot be written.
    void setClock(Clock *clock);
    // Why the last write of the file failed; none once one succeeds.
    std::optional<QString> writeProblem() const;

    // What load() found wrong with the file, once it was set aside: where the damaged file now
    // is (empty when it could not be moved) and how many of its entries were kept.
    struct Recovery {
        QString reason;
        QString movedTo;
        int keptEntries = 0;
    };
    std::optional<Recovery> recovery() const;

signals:
    void changed(const QString &key);
    void writeProblemChanged();

private:
    explicit Preferences(QObject *parent);
    void scheduleFlush();
    bool write();
    void setWriteProblem(std::optional<QString> problem);
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace pelto::platform
