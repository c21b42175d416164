#pragma once

#include <chrono>
#include <string_view>

namespace pelto::agent {

// Input-free time after which the user counts as idle, and how often that is checked.
inline constexpr double kIdleThresholdSeconds = 300.0;
inline constexpr double kIdleCheckInterval = 30.0;

inline constexpr std::string_view kDbFileName = "agent_events.db";
inline constexpr std::string_view kLogFileName = "pelto-agent.log";

inline constexpr std::chrono::seconds kPruneInterval{86'400};
inline constexpr std::chrono::seconds kPermissionPollInterval{5};
inline constexpr int kPruneKeepDays = 30;

// How long an insert waits for the App's short write transactions before giving up.
inline constexpr int kBusyTimeoutMs = 250;
// How often a start that found the database locked tries again.
inline constexpr std::chrono::seconds kStartLockRetryInterval{1};

} // namespace pelto::agent
