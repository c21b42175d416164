// The keyword rules shared by the title rewrite and the day analyses. Every list is tested in
// the order written; the first match decides.
#include "data/datasources/agent/AgentBridgeService.h"

#include "appid/KnownApps.h"

#include <QHash>

#include <array>
#include <string_view>
#include <utility>

namespace pelto::data {

namespace {

template <std::size_t N> bool containsAny(const QString &text, const std::string_view (&words)[N]) {
    for (const std::string_view word : words) {
        if (text.contains(QLatin1String(word.data(), static_cast<qsizetype>(word.size())))) {
            return true;
        }
    }
    return false;
}

constexpr std::string_view kProductiveApps[] = {
    "vscode",         "cursor",   "xcode",   "terminal",   "iterm",   "warp",        "figma",
    "notion",         "obsidian", "linear",  "pencil",     "sketch",  "sublimetext", "intellij",
    "android-studio", "webstorm", "pycharm", "goland",     "preview", "numbers",     "pages",
    "keynote",        "excel",    "word",    "powerpoint",
};

constexpr std::string_view kDistractingApps[] = {
    "twitter", "instagram", "tiktok",   "reddit",  "facebook", "threads", "snapchat",
    "discord", "telegram",  "whatsapp", "netflix", "twitch",   "spotify",
};

constexpr std::string_view kLearningWords[] = {
    "tutorial",    "course", "lecture", "how to",      "learn",
    "programming", "coding", "design",  "development",
};

constexpr std::string_view kDistractingTitles[] = {
    "reddit", "twitter", "x.com", "instagram", "facebook", "tiktok", "twitch",  "netflix",
    "hulu",   "disney+", "porn",  "xxx",       "nsfw",     "beeg",   "xvideos", "onlyfans",
};

constexpr std::string_view kProductiveTitles[] = {
    "github",
    "gitlab",
    "stackoverflow",
    "stack overflow",
    "docs",
    "documentation",
    "api",
    "mdn",
    "dev.to",
    "medium",
    "tutorial",
    "course",
    "figma",
    "notion",
    "linear",
    "jira",
    "confluence",
    "vercel",
    "supabase",
    "firebase",
    "aws",
    "claude",
    "chatgpt",
    "copilot",
    "google docs",
    "google sheets",
    "canva",
    "conan.io",
    "c++",
    "qt",
    "apple developer",
    "developer.apple",
};

// The last two are how Chromium and the GNOME browser name themselves on Linux
// ("chromium", "org.gnome.Epiphany"), which none of the others catches.
constexpr std::string_view kBrowserWords[] = {
    "safari", "chrome", "firefox", "brave", "arc", "edge", "chromium", "epiphany",
};

struct SiteRule {
    std::array<std::string_view, 3> substrings;
    const char *key;
};

constexpr SiteRule kSiteRules[] = {
    {{"youtube"}, "_site:YouTube"},
    {{"reddit"}, "_site:Reddit"},
    {{"twitter", " x ", "x.com"}, "_site:X (Twitter)"},
    {{"instagram"}, "_site:Instagram"},
    {{"facebook"}, "_site:Facebook"},
    {{"gmail"}, "_site:Gmail"},
    {{"linkedin"}, "_site:LinkedIn"},
    {{"tiktok"}, "_site:TikTok"},
    {{"twitch"}, "_site:Twitch"},
    {{"netflix"}, "_site:Netflix"},
    {{"amazon"}, "_site:Amazon"},
    {{"hacker news", "ycombinator"}, "_site:Hacker News"},
    {{"github"}, "_site:GitHub"},
    {{"stackoverflow", "stack overflow"}, "_site:StackOverflow"},
    {{"chatgpt"}, "_site:ChatGPT"},
    {{"claude"}, "_site:Claude"},
    {{"whatsapp"}, "_site:WhatsApp"},
    {{"discord"}, "_site:Discord"},
    {{"slack"}, "_site:Slack"},
    {{"notion"}, "_site:Notion"},
    {{"figma"}, "_site:Figma"},
};

const QHash<QString, QString> &displayNames() {
    static const QHash<QString, QString> names = {
        {QStringLiteral("com.apple.Safari"), QStringLiteral("Safari")},
        {QStringLiteral("com.apple.mail"), QStringLiteral("Mail")},
        {QStringLiteral("com.apple.finder"), QStringLiteral("Finder")},
        {QStringLiteral("com.apple.MobileSMS"), QStringLiteral("Messages")},
        {QStringLiteral("com.apple.Notes"), QStringLiteral("Notes")},
        {QStringLiteral("com.apple.Terminal"), QStringLiteral("Terminal")},
        {QStringLiteral("com.apple.dt.Xcode"), QStringLiteral("Xcode")},
        {QStringLiteral("com.apple.Preview"), QStringLiteral("Preview")},
        {QStringLiteral("com.apple.iCal"), QStringLiteral("Calendar")},
        {QStringLiteral("com.apple.reminders"), QStringLiteral("Reminders")},
        {QStringLiteral("com.microsoft.VSCode"), QStringLiteral("VS Code")},
        {QStringLiteral("com.google.Chrome"), QStringLiteral("Chrome")},
        {QStringLiteral("com.brave.Browser"), QStringLiteral("Brave")},
        {QStringLiteral("company.thebrowser.Browser"), QStringLiteral("Arc")},
        {QStringLiteral("org.mozilla.firefox"), QStringLiteral("Firefox")},
        {QStringLiteral("com.microsoft.edgemac"), QStringLiteral("Edge")},
        {QStringLiteral("com.tinyspeck.slackmacgap"), QStringLiteral("Slack")},
        {QStringLiteral("com.hnc.Discord"), QStringLiteral("Discord")},
        {QStringLiteral("com.spotify.client"), QStringLiteral("Spotify")},
        {QStringLiteral("us.zoom.xos"), QStringLiteral("Zoom")},
        {QStringLiteral("com.openai.chat"), QStringLiteral("ChatGPT")},
        {QStringLiteral("com.twitter.twitter-mac"), QStringLiteral("X (Twitter)")},
        {QStringLiteral("com.reddit.Reddit"), QStringLiteral("Reddit")},
        {QStringLiteral("com.electron.cursor"), QStringLiteral("Cursor")},
        {QStringLiteral("com.figma.Desktop"), QStringLiteral("Figma")},
        {QStringLiteral("com.notion.Notion"), QStringLiteral("Notion")},
        {QStringLiteral("md.obsidian"), QStringLiteral("Obsidian")},
        {QStringLiteral("dev.warp.Warp-Stable"), QStringLiteral("Warp")},
        {QStringLiteral("com.googlecode.iterm2"), QStringLiteral("iTerm2")},
        {QStringLiteral("dev.pencil.desktop"), QStringLiteral("Pencil")},
        {QStringLiteral("com.linear"), QStringLiteral("Linear")},
        {QStringLiteral("com.framer.desktop"), QStringLiteral("Framer")},
    };
    return names;
}

struct CategoryRule {
    std::array<std::string_view, 8> words;
    const char *category;
};

constexpr CategoryRule kSiteCategories[] = {
    {{"youtube", "reddit", "x (twitter)", "instagram", "facebook", "tiktok", "linkedin",
      "hacker news"},
     "Social Media"},
    {{"gmail", "outlook"}, "Email"},
    {{"whatsapp", "discord", "slack"}, "Messaging"},
    {{"netflix", "twitch", "amazon"}, "Entertainment"},
    {{"github", "stackoverflow", "chatgpt", "claude", "notion", "figma"}, "Productivity"},
};

struct AppCategoryRule {
    std::array<std::string_view, 11> words;
    const char *category;
};

constexpr AppCategoryRule kAppCategories[] = {
    {{"twitter", "instagram", "tiktok", "reddit", "facebook", "threads"}, "Social Media"},
    {{"slack", "discord", "telegram", "whatsapp", "mobilesms", "messages"}, "Messaging"},
    {{"spotify", "music", "youtube", "netflix", "twitch"}, "Entertainment"},
    {{"mail", "gmail", "outlook"}, "Email"},
    {{"safari", "chrome", "firefox", "arc", "brave", "edge", "chromium", "epiphany"}, "Browsing"},
    {{"vscode", "xcode", "cursor", "terminal", "iterm", "warp", "figma", "notion", "obsidian",
      "pencil", "linear"},
     "Productivity"},
};

// Unused slots of a rule's fixed-size word list are empty views; an empty word matches nothing.
template <std::size_t N>
bool containsAnyWord(const QString &text, const std::array<std::string_view, N> &words) {
    for (const std::string_view word : words) {
        if (!word.empty() &&
            text.contains(QLatin1String(word.data(), static_cast<qsizetype>(word.size())))) {
            return true;
        }
    }
    return false;
}

template <std::size_t N>
bool equalsAnyWord(const QString &text, const std::array<std::string_view, N> &words) {
    for (const std::string_view word : words) {
        if (!word.empty() &&
            text == QLatin1String(word.data(), static_cast<qsizetype>(word.size()))) {
            return true;
        }
    }
    return false;
}

} // namespace

bool AgentBridgeService::isProductive(const QString &bundleId, const QString &windowTitle) {
    // After a day the title rewrite leaves only its verdict in place of the title; reading the
    // label as a page title would turn an old "productive" browser row into a distraction.
    if (windowTitle == QLatin1String(kProductiveLabel)) {
        return true;
    }
    if (windowTitle == QLatin1String(kDistractionLabel)) {
        return false;
    }
    const QString bundle = bundleId.toLower();
    const QString title = windowTitle.toLower();
    if (containsAny(bundle, kProductiveApps)) {
        return true;
    }
    if (containsAny(bundle, kDistractingApps)) {
        return false;
    }
    if (bundle.contains(QLatin1String("slack"))) {
        return true;
    }
    if (!looksLikeBrowser(bundle)) {
        return !bundle.contains(QLatin1String("mail"));
    }
    const bool youtube = title.contains(QLatin1String("youtube"));
    if (youtube && title.contains(QLatin1String("shorts"))) {
        return false;
    }
    if (youtube && !containsAny(title, kLearningWords)) {
        return false;
    }
    if (containsAny(title, kDistractingTitles)) {
        return false;
    }
    return containsAny(title, kProductiveTitles);
}

bool AgentBridgeService::looksLikeBrowser(const QString &bundleId) {
    return containsAny(bundleId.toLower(), kBrowserWords);
}

QString AgentBridgeService::browserSiteKey(const QString &bundleId, const QString &windowTitle) {
    const QString title = windowTitle.toLower();
    for (const SiteRule &rule : kSiteRules) {
        if (containsAnyWord(title, rule.substrings)) {
            return QLatin1String(rule.key);
        }
    }
    return bundleId;
}

QString AgentBridgeService::friendlyAppName(const QString &key) {
    const QString sitePrefix = QStringLiteral("_site:");
    if (key.startsWith(sitePrefix)) {
        return key.mid(sitePrefix.size());
    }
    const auto known = displayNames().constFind(key);
    if (known != displayNames().constEnd()) {
        return *known;
    }
    const QStringList parts = key.split(QLatin1Char('.'));
    if (parts.size() < 2) {
        return key;
    }
    QString last = parts.last();
    last.replace(QLatin1Char('-'), QLatin1Char(' '));
    last.replace(QLatin1Char('_'), QLatin1Char(' '));
    // A key ending in a dot leaves nothing to capitalise; the empty name is kept.
    if (!last.isEmpty()) {
        last[0] = last.at(0).toUpper();
    }
    return last;
}

QString AgentBridgeService::distractionCategory(const QString &key) {
    const QString lower = key.toLower();
    const QString sitePrefix = QStringLiteral("_site:");
    if (lower.startsWith(sitePrefix)) {
        const QString site = lower.mid(sitePrefix.size());
        for (const CategoryRule &rule : kSiteCategories) {
            if (equalsAnyWord(site, rule.words)) {
                return QLatin1String(rule.category);
            }
        }
        return QStringLiteral("Browsing");
    }
    for (const AppCategoryRule &rule : kAppCategories) {
        if (containsAnyWord(lower, rule.words)) {
            return QLatin1String(rule.category);
        }
    }
    return QStringLiteral("Other");
}

bool AgentBridgeService::isSystemProcess(const QString &bundleId) {
    const QByteArray id = bundleId.toUtf8();
    return appid::isSystemProcessId(std::string_view(id.constData(), id.size()));
}

bool AgentBridgeService::looksLikeOwnApp(const QString &bundleId) {
    return bundleId.contains(QLatin1String("pelto")) ||
           bundleId.contains(QLatin1String("quillfen"));
}

} // namespace pelto::data
