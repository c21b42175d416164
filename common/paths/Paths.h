#pragma once

#include <string>
#include <vector>

// The one resolver of per-user folders, shared by the agent, the host and the App. Every
// function reads the environment afresh (tests change it) and returns an absolute path: an XDG
// variable that is unset, empty or relative counts as unset, as the XDG base-directory rules say.
namespace pelto::paths {

// $HOME when set and absolute, else the home folder of the current user's passwd entry, else "/".
std::string homeDir();

// $XDG_DATA_HOME, else homeDir() + "/.local/share".
std::string dataHome();

// $XDG_STATE_HOME, else homeDir() + "/.local/state".
std::string stateHome();

// $XDG_CONFIG_HOME, else homeDir() + "/.config".
std::string configHome();

// dataHome() followed by the absolute entries of $XDG_DATA_DIRS (default
// "/usr/local/share:/usr/share"), most important first, without duplicates.
std::vector<std::string> dataDirs();

// The agent's folder: its event database, lock file and flag files.
std::string agentDataDir();
std::string agentDbPath();
std::string axTrustedFlagPath();
std::string agentEnabledFlagPath();
// Held with flock() by the running agent; a second agent finds it taken and exits.
std::string agentLockPath();

// The agent's log. Its folder is made by the installer, never by the agent.
std::string agentLogPath();

} // namespace pelto::paths
