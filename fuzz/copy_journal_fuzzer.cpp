// The copy journal's reader on arbitrary bytes (a journal left by a killed job, cut short at any
// byte, or damaged on disk). Beyond "no crash, no overread", each run checks what the reader
// promises, with the copies on disk answered "there" in one reading and "not there" in another:
// - the moving numbers come from the lines alone, whatever the copies say;
// - a copy confirmed can only add entries, never take any away;
// - without any copy there, the only entries taken are those of lines before the last whole
//   "#synced" line and those of later lines that name no copy (list mode), counted here by a
//   line split of this target's own;
// - the copy is asked about only for a path that a line after the last "#synced" line holds;
// - the entries taken, written back as journal lines, read again as the same entries.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "copier/core/copy_journal.h"

namespace {

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "copy_journal_fuzzer: broken promise: %s\n", what);
    std::abort();
}

void Check(bool ok, const char* what) {
    if (!ok)
        Fail(what);
}

// The whole lines (each with its LF; a last line without one was cut short and is dropped).
std::vector<std::string_view> WholeLines(std::string_view bytes) {
    std::vector<std::string_view> lines;
    std::size_t at = 0;
    while (at < bytes.size()) {
        const std::size_t nl = bytes.find('\n', at);
        if (nl == std::string_view::npos)
            break;
        lines.push_back(bytes.substr(at, nl + 1 - at));
        at = nl + 1;
    }
    return lines;
}

// The copy path of a line as written: the text after its third tab, before its CR LF, with
// %XX (upper-case hex digits) turned back into the byte. Empty when it is no such text.
std::string CopyPathOf(std::string_view line) {
    for (int tabs = 0; tabs < 3; ++tabs) {
        const std::size_t tab = line.find('\t');
        if (tab == std::string_view::npos)
            return {};
        line.remove_prefix(tab + 1);
    }
    if (!line.ends_with("\r\n"))
        return {};
    line.remove_suffix(2);
    const auto hex = [](char c) {
        return c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    };
    std::string path;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] != '%') {
            path += line[i];
            continue;
        }
        if (i + 2 >= line.size() || hex(line[i + 1]) < 0 || hex(line[i + 2]) < 0)
            return {};
        path += static_cast<char>(hex(line[i + 1]) * 16 + hex(line[i + 2]));
        i += 2;
    }
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::vector<std::string_view> lines = WholeLines(bytes);
    std::size_t lastSynced = lines.size(); // index of the last whole "#synced" line, if any
    for (std::size_t i = lines.size(); i-- > 0;)
        if (lines[i] == "#synced\r\n") {
            lastSynced = i;
            break;
        }
    const std::size_t firstUnsynced = lastSynced == lines.size() ? 0 : lastSynced + 1;

    std::vector<std::string> asked;
    const copier::JournalReplay none =
        copier::ParseJournal(bytes, [&](const copier::CopyListEntry&, const std::string& path) {
            asked.push_back(path);
            return false;
        });
    const copier::JournalReplay all = copier::ParseJournal(
        bytes, [](const copier::CopyListEntry&, const std::string&) { return true; });

    Check(none.hasNumbers == all.hasNumbers, "numbers found alike");
    Check(none.destFolderNumber == all.destFolderNumber && none.renameNumber == all.renameNumber,
          "numbers independent of the copies");
    Check(all.entries.size() >= none.entries.size(), "a confirmed copy only adds entries");

    // Without copies: at most one entry per synced line that could be an entry, plus one per
    // later line that ends in an empty copy path.
    std::size_t bound = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string_view line = lines[i];
        if (line.size() < 3 || line[0] == '-' || line[0] == '#')
            continue;
        if (i < firstUnsynced || line.ends_with("\t\r\n"))
            ++bound;
    }
    Check(none.entries.size() <= bound, "unconfirmed copies after the last #synced not taken");

    for (const std::string& path : asked) {
        Check(!path.empty(), "a copy is asked about only for a path");
        bool found = false;
        for (std::size_t i = firstUnsynced; i < lines.size() && !found; ++i)
            found = CopyPathOf(lines[i]) == path;
        Check(found, "asked only for paths of lines after the last #synced");
    }

    std::string written;
    for (const copier::CopyListEntry& entry : all.entries)
        written += copier::FormatJournalLine(entry, all.destFolderNumber, all.renameNumber, "");
    const copier::JournalReplay again = copier::ParseJournal(
        written, [](const copier::CopyListEntry&, const std::string&) { return false; });
    Check(again.entries == all.entries, "entries written back read the same");
    return 0;
}
