#pragma once

#include <QString>

#include <optional>
#include <string_view>

namespace pelto::data {

// The keyword rules for the pages of one application, as AgentBridgeService::isProductive and
// browserSiteKey give them, for titles given as UTF-8 bytes. What the application's id decides
// is worked out once; each title is lower-cased once and every keyword of both rules is found
// in one pass over it, since the day analyses judge every distinct title of a day. Immutable
// after construction; any thread.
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
