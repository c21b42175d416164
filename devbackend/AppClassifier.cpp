#include "AppClassifier.h"

#include <QStringList>

namespace pelto::devbackend {

namespace {

struct Rule {
    const char *category;
    const char *subcategory;
    int score;
    // Substrings of the lower-cased id or name.
    QStringList keywords;
    // Whole ids that are too short to match as substrings (the editor "code").
    QStringList exactIds;
};

// Order matters: the first rule that matches wins, so the narrower ones come first (a video site
// before "browser", a chat app before "mail").
const QList<Rule> &rules() {
    static const QList<Rule> table = {
        {"Social Media",
         "Social Network",
         9,
         {"twitter", "tweetdeck", "facebook", "instagram", "tiktok", "reddit", "mastodon",
          "tokodon", "tuba", "bluesky", "snapchat", "threads", "linkedin", "pinterest", "tumblr"},
         {}},
        {"Entertainment",
         "Video & Music",
         8,
         {"youtube", "netflix", "spotify", "twitch", "primevideo", "disneyplus", "hbomax", "plex",
          "kodi", "vlc", "mpv", "totem", "celluloid", "rhythmbox", "music", "lollypop",
          "shortwave"},
         {}},
        {"Entertainment", "Games", 8, {"steam", "lutris", "heroic", "game", "minecraft"}, {}},
        {"Communication",
         "Messaging",
         5,
         {"discord", "telegram", "whatsapp", "signal", "messenger", "element", "fractal", "skype",
          "chat"},
         {}},
        {"Communication",
         "Work Chat & Meetings",
         5,
         {"slack", "teams", "zoom", "meet", "jitsi"},
         {}},
        {"Communication",
         "Email",
         5,
         {"thunderbird", "evolution", "geary", "mail", "betterbird"},
         {}},
        {"Development",
         "Code & Terminals",
         1,
         {"vscode",         "code-oss",  "vscodium", "jetbrains",      "intellij",
          "pycharm",        "clion",     "webstorm", "goland",         "android-studio",
          "android.studio", "qtcreator", "kdevelop", "xcode",          "sublime",
          "emacs",          "vim",       "kate",     "gnome.terminal", "terminal",
          "konsole",        "alacritty", "kitty",    "xterm",          "tilix",
          "wezterm",        "iterm",     "warp",     "cursor",         "gitkraken",
          "github",         "gitlab",    "postman",  "dbeaver",        "docker"},
         {"code"}},
        {"Browser",
         "Web Browser",
         5,
         {"firefox", "chromium", "google-chrome", "chrome", "brave", "microsoft-edge", "epiphany",
          "opera", "vivaldi", "librewolf", "falkon", "konqueror", "safari", "browser"},
         {}},
        {"Productivity",
         "Office & Notes",
         2,
         {"libreoffice", "onlyoffice", "writer",  "calc",     "impress", "notion",
          "obsidian",    "logseq",     "joplin",  "notes",    "zotero",  "evince",
          "okular",      "calendar",   "todo",    "anki",     "linear",  "jira",
          "asana",       "trello",     "figma",   "inkscape", "gimp",    "krita",
          "blender",     "nautilus",   "dolphin", "files",    "pelto"},
         {}},
    };
    return table;
}

} // namespace

AppClassifier::Result AppClassifier::classify(const QString &bundleId, const QString &name) {
    const QString id = bundleId.toLower();
    const QString haystack = id + QLatin1Char(' ') + name.toLower();
    for (const Rule &rule : rules()) {
        bool hit = rule.exactIds.contains(id);
        for (const QString &keyword : rule.keywords) {
            if (hit)
                break;
            hit = haystack.contains(keyword);
        }
        if (hit)
            return {QString::fromLatin1(rule.category), QString::fromLatin1(rule.subcategory),
                    rule.score};
    }
    return {QStringLiteral("Other"), QStringLiteral("General"), 5};
}

} // namespace pelto::devbackend
