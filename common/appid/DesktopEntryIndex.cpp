#include "appid/DesktopEntryIndex.h"

#include "paths/Paths.h"

#include <algorithm>
#include <fstream>
#include <set>
#include <system_error>

namespace fs = std::filesystem;

namespace pelto::appid {

namespace {

constexpr std::string_view kSuffix = ".desktop";

std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

// Undoes the escapes the desktop-entry format allows in string values.
std::string unescaped(std::string_view value) {
    std::string out;
    out.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '\\' || i + 1 == value.size()) {
            out.push_back(value[i]);
            continue;
        }
        switch (value[++i]) {
        case 's':
            out.push_back(' ');
            break;
        case 'n':
            out.push_back('\n');
            break;
        case 't':
            out.push_back('\t');
            break;
        case 'r':
            out.push_back('\r');
            break;
        case '\\':
            out.push_back('\\');
            break;
        default:
            out.push_back('\\');
            out.push_back(value[i]);
        }
    }
    return out;
}

bool isTrue(std::string_view value) {
    return value == "true" || value == "1";
}

fs::file_time_type modifiedTime(const std::string &path) {
    std::error_code error;
    const auto time = fs::last_write_time(path, error);
    return error ? fs::file_time_type::min() : time;
}

} // namespace

DesktopEntryIndex::DesktopEntryIndex()
    : DesktopEntryIndex(paths::dataDirs()) {}

DesktopEntryIndex::DesktopEntryIndex(std::vector<std::string> dataDirs)
    : m_dataDirs(std::move(dataDirs)) {
    reload();
}

std::optional<DesktopEntry> DesktopEntryIndex::parseFile(const fs::path &file) {
    std::ifstream in(file);
    if (!in) {
        return std::nullopt;
    }
    DesktopEntry entry;
    entry.path = file.string();
    bool inMainGroup = false;
    bool sawMainGroup = false;
    std::set<std::string, std::less<>> seenKeys;
    std::string line;
    while (std::getline(in, line)) {
        const std::string_view text = trimmed(line);
        if (text.empty() || text.front() == '#') {
            continue;
        }
        if (text.front() == '[') {
            if (sawMainGroup && inMainGroup) {
                break; // only the first [Desktop Entry] group counts
            }
            inMainGroup = text == "[Desktop Entry]";
            sawMainGroup = sawMainGroup || inMainGroup;
            continue;
        }
        if (!inMainGroup) {
            continue;
        }
        const auto equals = text.find('=');
        if (equals == std::string_view::npos) {
            continue;
        }
        const std::string_view key = trimmed(text.substr(0, equals));
        const std::string value = unescaped(trimmed(text.substr(equals + 1)));
        // A repeated key is an error in the file; the first occurrence is kept.
        if (!seenKeys.emplace(key).second) {
            continue;
        }
        if (key == "Type") {
            entry.type = value;
        } else if (key == "Name") {
            entry.name = value;
        } else if (key == "StartupWMClass") {
            if (!value.empty()) {
                entry.startupWmClass = value;
            }
        } else if (key == "Icon") {
            entry.icon = value;
        } else if (key == "Exec") {
            entry.hasExec = !value.empty();
        } else if (key == "NoDisplay") {
            entry.noDisplay = isTrue(value);
        } else if (key == "Hidden") {
            entry.hidden = isTrue(value);
        }
    }
    if (!sawMainGroup) {
        return std::nullopt;
    }
    return entry;
}

void DesktopEntryIndex::reload() {
    m_entries.clear();
    m_scanned.clear();
    std::set<std::string, std::less<>> ids;
    for (const std::string &dataDir : m_dataDirs) {
        const std::string root = dataDir + "/applications";
        m_scanned.push_back({root, modifiedTime(root)});

        std::vector<std::pair<std::string, fs::path>> found;
        std::error_code error;
        auto it = fs::recursive_directory_iterator(
            root, fs::directory_options::skip_permission_denied, error);
        for (; !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
            const fs::directory_entry &item = *it;
            std::error_code statError;
            if (item.is_directory(statError)) {
                m_scanned.push_back({item.path().string(), modifiedTime(item.path().string())});
                continue;
            }
            const std::string relative = item.path().lexically_relative(root).string();
            if (relative.size() <= kSuffix.size() || !relative.ends_with(kSuffix) ||
                !item.is_regular_file(statError)) {
                continue;
            }
            std::string id = relative.substr(0, relative.size() - kSuffix.size());
            std::replace(id.begin(), id.end(), '/', '-');
            found.emplace_back(std::move(id), item.path());
        }
        std::sort(found.begin(), found.end());
        for (auto &[id, file] : found) {
            if (ids.contains(id)) {
                continue;
            }
            auto entry = parseFile(file);
            if (!entry) {
                continue;
            }
            ids.insert(id);
            entry->id = std::move(id);
            m_entries.push_back(std::move(*entry));
        }
    }
}

std::vector<DesktopEntryIndex::ScannedFolder> DesktopEntryIndex::currentFolderStamps() const {
    std::vector<ScannedFolder> now;
    now.reserve(m_scanned.size());
    for (const ScannedFolder &folder : m_scanned) {
        now.push_back({folder.path, modifiedTime(folder.path)});
    }
    return now;
}

bool DesktopEntryIndex::reloadIfChanged() {
    const auto now = currentFolderStamps();
    const bool changed = !std::equal(
        now.begin(), now.end(), m_scanned.begin(), m_scanned.end(),
        [](const ScannedFolder &a, const ScannedFolder &b) { return a.modified == b.modified; });
    if (changed) {
        reload();
    }
    return changed;
}

const DesktopEntry *DesktopEntryIndex::findById(std::string_view id) const {
    const auto it = std::find_if(m_entries.begin(), m_entries.end(),
                                 [id](const DesktopEntry &entry) { return entry.id == id; });
    return it == m_entries.end() ? nullptr : &*it;
}

} // namespace pelto::appid
