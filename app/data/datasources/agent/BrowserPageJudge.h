#pragma once

#include <QString>

#include <optional>
#include <string_view>

namespace pelto::data {

// The keyword rules for the pages of one application, as AgentBridgeService::isProductive and
// browserSiteKey give them, for titles given as UTF-8 bytes. What the application's id decides
// is worked out once; every keyword of both rules is found in one pass over a title's bytes, in
// upper or lower case, without a copy (a title with one of the two non-ASCII letters that lower
// to ASCII is lowered as text first), since the day analyses judge every browser row of a day.
// Immutable after construction; any thread.
class BrowserPageJudge {
public:
    explicit BrowserPageJudge(const QString &bundleId);

    struct Page {
        bool productive = false;
        // The site key, or null when the page has none and its key is the bundle id.
        const char *siteKey = nullptr;
    };
    Page judge(std::string_view titleUtf8) const;

private:
    // The verdict when the id alone decides it (any title but the rewrite's labels).
    std::optional<bool> m_byId;
};

} // namespace pelto::data
