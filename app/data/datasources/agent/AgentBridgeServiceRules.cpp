// The keyword rules shared by the title rewrite and the day analyses. Every list is tested in
// the order written; the first match decides. Over 400 lines because most of it is the rule
// tables themselves (sites, categories, applications, title keywords); the code that walks them
// is the small part at the end.
#include "data/datasources/agent/AgentBridgeService.h"
#include "data/datasources/agent/BrowserPageJudge.h"

#include "appid/KnownApps.h"

#include <QHash>

#include <algorithm>
#include <array>
#include <bitset>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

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

// Every keyword a title is tested for, found in one pass: an automaton over all of them
// (Aho-Corasick, with the failure links folded into a full transition table), so the cost of a
// title is one step per byte however many keywords there are. Works on lower-cased UTF-8: the
// keywords are ASCII, and no byte of a multi-byte UTF-8 sequence is ASCII, so a keyword occurs
// in the bytes exactly when it occurs in the text.
class TitleKeywords {
public:
    static constexpr std::size_t kMaxWords = 128;
    using Found = std::bitset<kMaxWords>;

    static const TitleKeywords &instance() {
        static const TitleKeywords keywords;
        return keywords;
    }

    // The keywords of `words` as a set (empty views match nothing).
    template <typename Words> Found set(const Words &words) const {
        Found found;
        for (const std::string_view word : words) {
            if (!word.empty()) {
                found.set(indexOf(word));
            }
        }
        return found;
    }
    Found set(std::string_view word) const { return set(std::array<std::string_view, 1>{word}); }

    // The keywords of UTF-8 text, in upper or lower case: an upper-case ASCII letter steps like
    // its lower-case one, and every byte of a multi-byte sequence steps like any other byte no
    // keyword has, whatever the sequence lowers to. So this finds in a text what it finds in the
    // text lower-cased, unless the text has a letter outside ASCII that lowers to ASCII
    // (lowersToAscii).
    Found scan(std::string_view utf8) const {
        Found found;
        std::uint16_t state = 0;
        for (const char c : utf8) {
            state = step(found, state, static_cast<unsigned char>(c));
        }
        return found;
    }

    // Whether `utf8` has one of the two letters outside ASCII that lower to ASCII letters in
    // Unicode: U+0130 (to "i" and a combining dot) and U+212A (the Kelvin sign, to "k"). Such a
    // text is lowered as text before its scan.
    static bool lowersToAscii(std::string_view utf8) {
        return utf8.find("\xC4\xB0") != std::string_view::npos ||
               utf8.find("\xE2\x84\xAA") != std::string_view::npos;
    }

    // The site rule the title's keywords select, in the rules' order; -1 for none.
    int siteRule(const Found &found) const {
        for (std::size_t rule = 0; rule < std::size(kSiteRules); ++rule) {
            if ((found & m_siteRules[rule]).any()) {
                return static_cast<int>(rule);
            }
        }
        return -1;
    }

    // Steps 5 on of the productivity rule: a browser page, by its title's keywords.
    bool productiveTitle(const Found &found) const {
        const bool youtube = (found & m_youtube).any();
        if (youtube && (found & m_shorts).any()) {
            return false;
        }
        if (youtube && (found & m_learning).none()) {
            return false;
        }
        if ((found & m_distracting).any()) {
            return false;
        }
        return (found & m_productive).any();
    }

private:
    TitleKeywords() {
        for (const std::string_view word :
             {std::string_view("youtube"), std::string_view("shorts")})
            add(word);
        for (const std::string_view word : kLearningWords)
            add(word);
        for (const std::string_view word : kDistractingTitles)
            add(word);
        for (const std::string_view word : kProductiveTitles)
            add(word);
        for (const SiteRule &rule : kSiteRules)
            for (const std::string_view word : rule.substrings)
                if (!word.empty())
                    add(word);
        build();
        m_youtube = set(std::string_view("youtube"));
        m_shorts = set(std::string_view("shorts"));
        m_learning = set(kLearningWords);
        m_distracting = set(kDistractingTitles);
        m_productive = set(kProductiveTitles);
        for (const SiteRule &rule : kSiteRules)
            m_siteRules.push_back(set(rule.substrings));
    }

    std::size_t indexOf(std::string_view word) const {
        return static_cast<std::size_t>(std::find(m_words.begin(), m_words.end(), word) -
                                        m_words.begin());
    }

    void add(std::string_view word) {
        if (std::find(m_words.begin(), m_words.end(), word) == m_words.end()) {
            m_words.emplace_back(word);
        }
    }

    void build() {
        Q_ASSERT(m_words.size() <= kMaxWords);
        // Bytes that occur in no keyword share class 0. The keywords are lower case; an
        // upper-case letter shares its lower-case letter's class (see scan).
        m_classOf.fill(0);
        m_classes = 1;
        for (const std::string &word : m_words)
            for (const char c : word) {
                Q_ASSERT(c < 'A' || c > 'Z');
                if (m_classOf[static_cast<unsigned char>(c)] == 0)
                    m_classOf[static_cast<unsigned char>(c)] =
                        static_cast<std::uint8_t>(m_classes++);
            }
        for (char c = 'A'; c <= 'Z'; ++c)
            m_classOf[static_cast<unsigned char>(c)] =
                m_classOf[static_cast<unsigned char>(c - 'A' + 'a')];

        // The trie; -1 for no child.
        std::vector<std::vector<int>> children(1, std::vector<int>(m_classes, -1));
        m_output.assign(1, Found());
        for (std::size_t w = 0; w < m_words.size(); ++w) {
            std::size_t state = 0;
            for (const char c : m_words[w]) {
                const std::uint8_t cls = m_classOf[static_cast<unsigned char>(c)];
                if (children[state][cls] < 0) {
                    children[state][cls] = static_cast<int>(children.size());
                    children.emplace_back(m_classes, -1);
                    m_output.emplace_back();
                }
                state = static_cast<std::size_t>(children[state][cls]);
            }
            m_output[state].set(w);
        }

        // Breadth first, so a state's failure link is complete before its children need it.
        const std::size_t states = children.size();
        m_next.assign(states * m_classes, 0);
        std::vector<std::size_t> fail(states, 0);
        std::vector<std::size_t> queue;
        for (std::size_t cls = 0; cls < m_classes; ++cls) {
            const int child = children[0][cls];
            if (child > 0) {
                m_next[cls] = static_cast<std::uint16_t>(child);
                queue.push_back(static_cast<std::size_t>(child));
            }
        }
        for (std::size_t head = 0; head < queue.size(); ++head) {
            const std::size_t state = queue[head];
            m_output[state] |= m_output[fail[state]];
            for (std::size_t cls = 0; cls < m_classes; ++cls) {
                const int child = children[state][cls];
                const std::uint16_t viaFail = m_next[fail[state] * m_classes + cls];
                if (child > 0) {
                    fail[static_cast<std::size_t>(child)] = viaFail;
                    m_next[state * m_classes + cls] = static_cast<std::uint16_t>(child);
                    queue.push_back(static_cast<std::size_t>(child));
                } else {
                    m_next[state * m_classes + cls] = viaFail;
                }
            }
        }
        // Each entry becomes its target's first entry, with kHasOutput set where the target
        // completes a keyword: a step is one load, and the keywords are looked up only there.
        Q_ASSERT(states * m_classes <= kHasOutput);
        for (std::uint16_t &next : m_next)
            next = static_cast<std::uint16_t>(next * m_classes |
                                              (m_output[next].any() ? kHasOutput : 0));
    }

    // The next state after `byte` (states are kept as their first entry in m_next), adding to
    // `found` the keywords that end there.
    std::uint16_t step(Found &found, std::uint16_t state, unsigned char byte) const {
        const std::uint16_t next = m_next[state + m_classOf[byte]];
        const auto target = static_cast<std::uint16_t>(next & ~kHasOutput);
        if (next & kHasOutput) {
            found |= m_output[target / m_classes];
        }
        return target;
    }

    static constexpr std::uint16_t kHasOutput = 0x8000;

    std::vector<std::string> m_words;
    std::array<std::uint8_t, 256> m_classOf{};
    std::size_t m_classes = 1;
    std::vector<std::uint16_t> m_next;
    std::vector<Found> m_output;
    Found m_youtube, m_shorts, m_learning, m_distracting, m_productive;
    std::vector<Found> m_siteRules;
};

// The title lower-cased as QString::toLower does it, as UTF-8.
std::string loweredUtf8(std::string_view title) {
    return QString::fromUtf8(title.data(), static_cast<qsizetype>(title.size()))
        .toLower()
        .toUtf8()
        .toStdString();
}

TitleKeywords::Found keywordsOf(const QString &title) {
    return TitleKeywords::instance().scan(title.toLower().toUtf8().toStdString());
}

// Steps 1 to 4 of the productivity rule, on the lower-cased id: the verdict when the id
// decides, none for a browser, whose pages decide.
std::optional<bool> verdictById(const QString &bundle) {
    if (containsAny(bundle, kProductiveApps)) {
        return true;
    }
    if (containsAny(bundle, kDistractingApps)) {
        return false;
    }
    if (bundle.contains(QLatin1String("slack"))) {
        return true;
    }
    if (!containsAny(bundle, kBrowserWords)) {
        return !bundle.contains(QLatin1String("mail"));
    }
    return std::nullopt;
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
    if (const std::optional<bool> byId = verdictById(bundleId.toLower())) {
        return *byId;
    }
    return TitleKeywords::instance().productiveTitle(keywordsOf(windowTitle));
}

bool AgentBridgeService::looksLikeBrowser(const QString &bundleId) {
    return containsAny(bundleId.toLower(), kBrowserWords);
}

QString AgentBridgeService::browserSiteKey(const QString &bundleId, const QString &windowTitle) {
    const int rule = TitleKeywords::instance().siteRule(keywordsOf(windowTitle));
    return rule < 0 ? bundleId : QString(QLatin1String(kSiteRules[rule].key));
}

BrowserPageJudge::BrowserPageJudge(const QString &bundleId)
    : m_byId(verdictById(bundleId.toLower())) {}

BrowserPageJudge::Page BrowserPageJudge::judge(std::string_view titleUtf8) const {
    const TitleKeywords &keywords = TitleKeywords::instance();
    const TitleKeywords::Found found = TitleKeywords::lowersToAscii(titleUtf8)
                                           ? keywords.scan(loweredUtf8(titleUtf8))
                                           : keywords.scan(titleUtf8);
    Page page;
    if (titleUtf8 == AgentBridgeService::kProductiveLabel) {
        page.productive = true;
    } else if (titleUtf8 == AgentBridgeService::kDistractionLabel) {
        page.productive = false;
    } else {
        page.productive = m_byId ? *m_byId : keywords.productiveTitle(found);
    }
    const int rule = keywords.siteRule(found);
    page.siteKey = rule < 0 ? nullptr : kSiteRules[rule].key;
    return page;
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
    // A key ending in a dot (or in separators only) leaves no name: a blank row would say
    // nothing, the id at least names the application.
    if (last.trimmed().isEmpty()) {
        return key;
    }
    last[0] = last.at(0).toUpper();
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
