// Per-operation costs inside the agent: appending one row to the event database (a real file,
// WAL, the agent's own statements), stamping it, and naming a window's application from the
// desktop files of a generated data folder.

#include "EventStore.h"
#include "Logger.h"
#include "Timestamp.h"
#include "appid/AppId.h"
#include "appid/DesktopEntryIndex.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

using namespace pelto::agent;
namespace fs = std::filesystem;

namespace {

constexpr int kDesktopFiles = 300;

std::string temporaryFolder(const std::string &base) {
    std::string tmpl = base + "/pelto-store-bench.XXXXXX";
    if (mkdtemp(tmpl.data()) == nullptr) {
        std::fprintf(stderr, "cannot make a folder in %s\n", base.c_str());
        std::exit(1);
    }
    return tmpl;
}

// The file system a folder lies on, as the label of a benchmark that depends on it.
std::string fileSystemOf(const std::string &folder) {
    struct statfs info {};
    if (statfs(folder.c_str(), &info) != 0) {
        return "unknown";
    }
    switch (static_cast<unsigned long>(info.f_type)) {
    case 0x01021994:
        return "tmpfs";
    case 0xEF53:
        return "ext4";
    case 0x58465342:
        return "xfs";
    case 0x9123683E:
        return "btrfs";
    case 0x794c7630:
        return "overlayfs";
    default:
        return "other";
    }
}

// One agent insert: its own statement in its own implicit transaction. The agent keeps SQLite's
// synchronous=FULL, so in WAL mode every commit waits for an fsync of the WAL file: on a disk
// the wall time is that sync and the CPU time is SQLite's own work; on a tmpfs the sync returns
// at once and wall time is close to CPU time. The label names the folder and its file system.
void BM_InsertEvent(benchmark::State &state, const char *base) {
    const std::string folder = temporaryFolder(base);
    Logger logger(folder + "/bench.log");
    EventStore store(logger, Clock::system(), folder + "/pelto");
    const std::optional<std::string> bundleId("org.example.Editor");
    const std::optional<std::string> title("Editor — report.odt");
    for (auto _ : state) {
        store.insertEvent("appSwitch", bundleId, title);
    }
    store.close();
    const std::string fileSystem = fileSystemOf(folder);
    state.SetLabel(fileSystem + " " + base +
                   (fileSystem == "tmpfs" ? ", fsync is free: SQLite's own cost"
                                          : ", wall time includes one WAL fsync per insert"));
    fs::remove_all(folder);
}
// The system's temporary folder (on this machine the virtual disk) and a tmpfs.
BENCHMARK_CAPTURE(BM_InsertEvent, temp_folder, "/tmp")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_InsertEvent, dev_shm, "/dev/shm")->Unit(benchmark::kMicrosecond);

// The disk's own price for what BM_InsertEvent waits on: rewriting 4 KiB of a file and syncing
// its data, in the same folder.
void BM_Fdatasync(benchmark::State &state, const char *base) {
    const std::string folder = temporaryFolder(base);
    const std::string path = folder + "/sync";
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    const std::string page(4096, 'x');
    for (auto _ : state) {
        if (::pwrite(fd, page.data(), page.size(), 0) != static_cast<ssize_t>(page.size()) ||
            ::fdatasync(fd) != 0) {
            state.SkipWithError("write or sync failed");
            break;
        }
    }
    ::close(fd);
    state.SetLabel(fileSystemOf(folder) + " " + base);
    fs::remove_all(folder);
}
BENCHMARK_CAPTURE(BM_Fdatasync, temp_folder, "/tmp")->Unit(benchmark::kMicrosecond);

void BM_FormatUtcTimestamp(benchmark::State &state) {
    const auto now = std::chrono::system_clock::now();
    for (auto _ : state) {
        benchmark::DoNotOptimize(formatUtcTimestamp(now));
    }
}
BENCHMARK(BM_FormatUtcTimestamp);

// A data folder with kDesktopFiles desktop files shaped like installed applications' (a few
// dozen lines each, most of them translations; some with StartupWMClass, a vendor sub-folder,
// hidden and NoDisplay entries), made once and removed at exit.
class DesktopFolder {
public:
    DesktopFolder()
        : m_root(temporaryFolder("/tmp")) {
        const fs::path applications = fs::path(m_root) / "applications";
        fs::create_directories(applications / "vendor");
        static const char *const languages[] = {"de", "es", "fi", "fr", "it", "ja",   "nl",
                                                "pl", "pt", "ru", "sv", "uk", "zh_CN"};
        for (int i = 0; i < kDesktopFiles; ++i) {
            const std::string name = "app" + std::to_string(i);
            const fs::path file = i % 10 == 9 ? applications / "vendor" / (name + ".desktop")
                                              : applications / ("org.example." + name + ".desktop");
            std::ofstream out(file);
            out << "[Desktop Entry]\nType=Application\nVersion=1.0\nName=Example " << i << "\n";
            for (const char *language : languages) {
                out << "Name[" << language << "]=Example " << i << " (" << language << ")\n";
            }
            out << "Comment=Does example " << i << " things\n";
            for (const char *language : languages) {
                out << "Comment[" << language << "]=Example " << i << " in " << language << "\n";
            }
            out << "Exec=/usr/bin/" << name << " %U\nIcon=" << name
                << "\nTerminal=false\nCategories=Utility;Office;\nKeywords=example;" << name
                << ";\n";
            if (i % 3 == 0) {
                out << "StartupWMClass=Example" << i << "\n";
            }
            if (i % 25 == 7) {
                out << "NoDisplay=true\n";
            }
            if (i % 50 == 11) {
                out << "Hidden=true\n";
            }
            out << "Actions=new-window;\n\n[Desktop Action new-window]\nName=New "
                   "Window\nExec=/usr/bin/"
                << name << " --new-window\n";
        }
    }
    ~DesktopFolder() { fs::remove_all(m_root); }

    std::vector<std::string> dataDirs() const { return {m_root}; }

private:
    std::string m_root;
};

const DesktopFolder &desktopFolder() {
    static const DesktopFolder folder;
    return folder;
}

// Names a window's application the way the agent does at a switch to a window it has not seen.
// Cases: a StartupWMClass match near the end of the list, a match by file name, and a window no
// desktop file names (every rule scans the whole list before the class is used as it is).
void BM_ResolveApplicationId(benchmark::State &state, pelto::appid::WindowIdentity window) {
    const pelto::appid::DesktopEntryIndex index(desktopFolder().dataDirs());
    for (auto _ : state) {
        benchmark::DoNotOptimize(pelto::appid::resolveApplicationId(window, index));
    }
    state.counters["desktop_files"] = static_cast<double>(index.entries().size());
}
BENCHMARK_CAPTURE(BM_ResolveApplicationId, startup_wm_class,
                  pelto::appid::WindowIdentity{std::nullopt, "app291", "Example291"});
BENCHMARK_CAPTURE(BM_ResolveApplicationId, file_name,
                  pelto::appid::WindowIdentity{std::nullopt, "org.example.app290", "App290"});
BENCHMARK_CAPTURE(BM_ResolveApplicationId, no_match,
                  pelto::appid::WindowIdentity{std::nullopt, "scratch", "Scratch"});

// The full scan the agent makes at start and whenever an applications folder changed.
void BM_BuildDesktopEntryIndex(benchmark::State &state) {
    const std::vector<std::string> dirs = desktopFolder().dataDirs();
    std::size_t entries = 0;
    for (auto _ : state) {
        pelto::appid::DesktopEntryIndex index(dirs);
        entries = index.entries().size();
        benchmark::DoNotOptimize(entries);
    }
    state.counters["desktop_files"] = static_cast<double>(entries);
}
BENCHMARK(BM_BuildDesktopEntryIndex)->Unit(benchmark::kMicrosecond);

// The check the agent makes before naming a window it has not seen: one stat per folder.
void BM_DesktopEntryIndexUnchanged(benchmark::State &state) {
    pelto::appid::DesktopEntryIndex index(desktopFolder().dataDirs());
    for (auto _ : state) {
        benchmark::DoNotOptimize(index.reloadIfChanged());
    }
}
BENCHMARK(BM_DesktopEntryIndexUnchanged);

} // namespace

BENCHMARK_MAIN();
