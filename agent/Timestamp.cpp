#include "Timestamp.h"

#include <cstdio>
#include <ctime>

namespace pelto::agent {

namespace {

std::time_t wholeSeconds(std::chrono::system_clock::time_point moment) {
    // Floor, not truncation towards zero, so that moments before 1970 drop their fraction too.
    return static_cast<std::time_t>(
        std::chrono::floor<std::chrono::seconds>(moment.time_since_epoch()).count());
}

} // namespace

std::string formatUtcTimestamp(std::chrono::system_clock::time_point moment) {
    const std::time_t seconds = wholeSeconds(moment);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02dZ", utc.tm_year + 1900,
                  utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec);
    return text;
}

std::chrono::system_clock::time_point
calendarDaysBefore(std::chrono::system_clock::time_point moment, int days) {
    tzset();
    const std::time_t seconds = wholeSeconds(moment);
    std::tm local{};
    localtime_r(&seconds, &local);
    local.tm_mday -= days;
    // Let mktime decide whether daylight saving applies on the earlier day.
    local.tm_isdst = -1;
    const std::time_t earlier = std::mktime(&local);
    const auto fraction = moment - std::chrono::system_clock::from_time_t(seconds);
    return std::chrono::system_clock::from_time_t(earlier) + fraction;
}

} // namespace pelto::agent
