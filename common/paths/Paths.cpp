#include "paths/Paths.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string_view>

namespace pelto::paths {

namespace {

std::string withoutTrailingSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    return path;
}

std::string join(const std::string &base, std::string_view relative) {
    return (base == "/" ? std::string() : base) + "/" + std::string(relative);
}

std::string absoluteEnv(const char *name) {
    const char *value = std::getenv(name);
    if (value == nullptr || value[0] != '/') {
        return {};
    }
    return withoutTrailingSlashes(value);
}

std::string passwdHome() {
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::string buffer(size > 0 ? static_cast<std::size_t>(size) : 16384, '\0');
    passwd entry{};
    passwd *result = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &result) != 0 ||
        result == nullptr || result->pw_dir == nullptr || result->pw_dir[0] != '/') {
        return {};
    }
    return withoutTrailingSlashes(result->pw_dir);
}

std::string xdgOrHome(const char *variable, std::string_view fallbackUnderHome) {
    std::string value = absoluteEnv(variable);
    if (!value.empty()) {
        return value;
    }
    return join(homeDir(), fallbackUnderHome);
}

} // namespace

std::string homeDir() {
    std::string home = absoluteEnv("HOME");
    if (home.empty()) {
        home = passwdHome();
    }
    // Without any home the root folder keeps every derived path absolute.
    return home.empty() ? std::string("/") : home;
}

std::string dataHome() {
    return xdgOrHome("XDG_DATA_HOME", ".local/share");
}

std::string stateHome() {
    return xdgOrHome("XDG_STATE_HOME", ".local/state");
}

std::string configHome() {
    return xdgOrHome("XDG_CONFIG_HOME", ".config");
}

std::vector<std::string> dataDirs() {
    std::vector<std::string> dirs{dataHome()};
    const char *value = std::getenv("XDG_DATA_DIRS");
    std::string_view list = (value != nullptr && value[0] != '\0')
                                ? std::string_view(value)
                                : std::string_view("/usr/local/share:/usr/share");
    while (!list.empty()) {
        const auto colon = list.find(':');
        const std::string_view entry = list.substr(0, colon);
        list = colon == std::string_view::npos ? std::string_view() : list.substr(colon + 1);
        if (entry.empty() || entry.front() != '/') {
            continue;
        }
        std::string dir = withoutTrailingSlashes(std::string(entry));
        if (std::find(dirs.begin(), dirs.end(), dir) == dirs.end()) {
            dirs.push_back(std::move(dir));
        }
    }
    return dirs;
}

std::string agentDataDir() {
    return join(dataHome(), "pelto");
}

std::string agentDbPath() {
    return join(agentDataDir(), "agent_events.db");
}

std::string axTrustedFlagPath() {
    return join(agentDataDir(), ".ax_trusted");
}

std::string agentEnabledFlagPath() {
    return join(agentDataDir(), ".agent_enabled");
}

std::string agentLockPath() {
    return join(agentDataDir(), ".agent.lock");
}

std::string agentLogPath() {
    return join(stateHome(), "pelto/pelto-agent.log");
}

} // namespace pelto::paths
