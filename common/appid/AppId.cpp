#include "appid/AppId.h"

#include <algorithm>
#include <cctype>

namespace pelto::appid {

namespace {

std::string lowered(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

const std::string *present(const std::optional<std::string> &value) {
    return value && !value->empty() ? &*value : nullptr;
}

// A desktop file that may stand for a running window: an application the user has not deleted
// (Hidden). NoDisplay files still name their application.
bool canMatch(const DesktopEntry &entry) {
    return entry.isApplication() && !entry.hidden;
}

const DesktopEntry *findByStartupWmClass(const DesktopEntryIndex &index,
                                         const std::string &wmClass) {
    const std::string wanted = lowered(wmClass);
    for (const DesktopEntry &entry : index.entries()) {
        if (canMatch(entry) && entry.startupWmClass && lowered(*entry.startupWmClass) == wanted) {
            return &entry;
        }
    }
    return nullptr;
}

const DesktopEntry *findByLoweredId(const DesktopEntryIndex &index, const std::string &wmClass) {
    const std::string wanted = lowered(wmClass);
    for (const DesktopEntry &entry : index.entries()) {
        if (canMatch(entry) && lowered(entry.id) == wanted) {
            return &entry;
        }
    }
    return nullptr;
}

// The desktop file found by the WM_CLASS rules, class before instance in each rule.
const DesktopEntry *matchByWmClass(const WindowIdentity &window, const DesktopEntryIndex &index) {
    const std::string *instance = present(window.wmClassInstance);
    const std::string *wmClass = present(window.wmClassClass);
    for (const std::string *candidate : {wmClass, instance}) {
        if (candidate != nullptr) {
            if (const DesktopEntry *entry = findByStartupWmClass(index, *candidate)) {
                return entry;
            }
        }
    }
    for (const std::string *candidate : {instance, wmClass}) {
        if (candidate != nullptr) {
            if (const DesktopEntry *entry = findByLoweredId(index, *candidate)) {
                return entry;
            }
        }
    }
    return nullptr;
}

} // namespace

std::optional<std::string> resolveApplicationId(const WindowIdentity &window,
                                                const DesktopEntryIndex &index) {
    if (const std::string *gtkId = present(window.gtkApplicationId)) {
        return *gtkId;
    }
    if (const DesktopEntry *entry = matchByWmClass(window, index)) {
        return entry->id;
    }
    if (const std::string *wmClass = present(window.wmClassClass)) {
        return *wmClass;
    }
    // A WM_CLASS with an empty class still names its program by the instance.
    if (const std::string *instance = present(window.wmClassInstance)) {
        return *instance;
    }
    return std::nullopt;
}

std::optional<std::string> displayName(const WindowIdentity &window,
                                       const DesktopEntryIndex &index) {
    const DesktopEntry *entry = nullptr;
    if (const std::string *gtkId = present(window.gtkApplicationId)) {
        entry = index.findById(*gtkId);
    } else {
        entry = matchByWmClass(window, index);
    }
    if (entry != nullptr && !entry->name.empty()) {
        return entry->name;
    }
    if (const std::string *wmClass = present(window.wmClassClass)) {
        return *wmClass;
    }
    return resolveApplicationId(window, index);
}

} // namespace pelto::appid
