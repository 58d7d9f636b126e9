// Measures the numbered list keys of the INI file, the way Mirvane uses them: the settings
// dialog's store step with a search list of N entries (one rewrite of the file), the start-up
// load of every setting (one pass over the file per list), and for comparison the same list
// written and read one key at a time, as each key's own write and lookup do.
//
//   ini_list_bench FOLDER [N] [ONE_BY_ONE_N]
//
// Writes FOLDER/bench.INI and FOLDER/one-by-one.INI; prints seconds, process CPU seconds and
// the process's peak memory. N defaults to 100000, ONE_BY_ONE_N to 1000.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

#include "copier/core/copy_settings.h"
#include "shared/ini_file.h"
#include "shared/profile.h"
#include "shared/settings_table.h"

namespace {

struct Timer {
    std::chrono::steady_clock::time_point wall = std::chrono::steady_clock::now();
    std::clock_t cpu = std::clock();
    void Print(const char* what) const {
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - wall).count();
        const double cpuSeconds = static_cast<double>(std::clock() - cpu) / CLOCKS_PER_SEC;
        std::printf("%-44s %8.3f s  (CPU %.3f s)\n", what, seconds, cpuSeconds);
    }
};

double PeakMiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::strtod(line.c_str() + 6, nullptr) / 1024.0;
    return 0;
}

std::vector<std::string> Extensions(std::size_t count) {
    std::vector<std::string> entries;
    entries.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
        entries.push_back("ext" + std::to_string(i));
    return entries;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: ini_list_bench FOLDER [N] [ONE_BY_ONE_N]\n");
        return 2;
    }
    const std::string folder = argv[1];
    const std::size_t count = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 100000;
    const std::size_t oneByOne = argc > 3 ? std::strtoul(argv[3], nullptr, 10) : 1000;

    const std::string ini = folder + "/bench.INI";
    std::remove(ini.c_str());
    shared::TProfile profile;
    profile.SetFileName(ini);
    copier::CopySettings settings;
    settings.SearchExtensions = Extensions(count);
    settings.NoCollectionExtensions = Extensions(count);
    std::printf("%zu entries in each of the two extension lists\n", count);
    {
        const Timer timer;
        copier::StoreSettings(settings, profile);
        timer.Print("store (settings dialog, new file)");
    }
    {
        const Timer timer;
        copier::StoreSettings(settings, profile);
        timer.Print("store again (nothing changes)");
    }
    settings.SearchExtensions.back() = "changed";
    {
        const Timer timer;
        copier::StoreSettings(settings, profile);
        timer.Print("store with one entry changed");
    }
    copier::CopySettings loaded;
    {
        const Timer timer;
        copier::LoadCopySettings(loaded, profile);
        timer.Print("load (job start)");
    }
    if (loaded.SearchExtensions != settings.SearchExtensions ||
        loaded.NoCollectionExtensions != settings.NoCollectionExtensions) {
        std::fprintf(stderr, "the lists read back differ from those stored\n");
        return 1;
    }

    // The same list, one key per write and per lookup.
    const std::string single = folder + "/one-by-one.INI";
    std::remove(single.c_str());
    const std::vector<std::string> few = Extensions(oneByOne);
    std::printf("\n%zu entries, one key at a time\n", oneByOne);
    {
        const Timer timer;
        for (std::size_t i = 0; i < few.size(); ++i)
            shared::WriteProfileString(single, "Parameters", shared::NumberedKey("Ext%d", i),
                                       few[i]);
        timer.Print("write, one rewrite and sync per key");
    }
    {
        const Timer timer;
        std::size_t found = 0;
        for (std::size_t i = 0; i < few.size(); ++i)
            found += !shared::ReadProfileString(single, "Parameters",
                                                shared::NumberedKey("Ext%d", i), "")
                          .empty();
        timer.Print("read, one pass over the file per key");
        if (found != few.size())
            return 1;
    }
    std::printf("\npeak memory %.1f MiB\n", PeakMiB());
    return 0;
}
