#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pelto::appid {

// The [Desktop Entry] keys the system reads from one desktop file.
struct DesktopEntry {
    std::string id;   // file name without ".desktop"; sub-folders joined with '-'
    std::string path; // the file that won for this id
    std::string type;
    std::string name;
    std::optional<std::string> startupWmClass;
    std::string icon;
    bool hasExec = false;
    bool noDisplay = false;
    bool hidden = false;

    bool isApplication() const { return type == "Application"; }
    // An installed application as a user would list it: not hidden, not meant to stay unseen.
    bool isListedApplication() const { return isApplication() && !hidden && !noDisplay; }
};

// An index of the desktop files under `applications/` of a list of XDG data folders, built once
// and kept: a folder earlier in the list wins for the same id, as the XDG menu rules say. Not
// thread-safe; each owner (the agent's run loop, the host's UI thread) keeps its own.
class DesktopEntryIndex {
public:
    // Indexes the folders of pelto::paths::dataDirs() as they are now.
    DesktopEntryIndex();
    explicit DesktopEntryIndex(std::vector<std::string> dataDirs);

    // Scans the same folders again.
    void reload();
    // Scans again when a scanned folder changed since the last scan (an application was
    // installed or removed); returns whether it did. Costs one stat per folder.
    bool reloadIfChanged();

    // Every entry, one per id, in the order of the data folders and then by id.
    const std::vector<DesktopEntry> &entries() const { return m_entries; }

    const DesktopEntry *findById(std::string_view id) const;

    // Parses one desktop file; none when it has no [Desktop Entry] group.
    static std::optional<DesktopEntry> parseFile(const std::filesystem::path &file);

private:
    struct ScannedFolder {
        std::string path;
        std::filesystem::file_time_type modified;
    };

    std::vector<ScannedFolder> currentFolderStamps() const;

    std::vector<std::string> m_dataDirs;
    std::vector<DesktopEntry> m_entries;
    std::vector<ScannedFolder> m_scanned;
};

} // namespace pelto::appid
