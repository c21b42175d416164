#pragma once

#include <chrono>
#include <string>

namespace pelto::agent {

// UTC with whole seconds and a Z, always 20 characters ("2025-03-07T14:05:09Z"): the form that
// sorts as text in time order, which every reader of the event database relies on.
std::string formatUtcTimestamp(std::chrono::system_clock::time_point moment);

// The same local clock time `days` calendar days earlier in the current time zone (TZ), so a
// daylight-saving change in between moves the UTC distance, not the local time.
std::chrono::system_clock::time_point
calendarDaysBefore(std::chrono::system_clock::time_point moment, int days);

} // namespace pelto::agent
