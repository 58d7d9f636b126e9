/*
 * Decides whether a finished page may take the place of what stands at its path, and puts it
 * there. SavePage gives the atomic writer a rule that forbids following links and a callback that
 * judges an existing file through its open descriptor, by its size and then by LooksLikeHtml. A
 * refusal by the writer is turned into the reason the caller gets. PageNameUsable is not called by
 * SavePage, so checking the name is left to the caller.
 */
#include "lister/core/page_file.h"

#include <array>
#include <cerrno>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

#include "shared/ascii_case.h"
#include "shared/atomic_file.h"
#include "shared/path_text.h"

namespace lister {

namespace {

// The openings of an HTML document, as the WHATWG MIME sniffing rules list them; each must be
// followed by a space or ">".
constexpr std::array<std::string_view, 17> kHtmlOpenings = {"<!doctype html",
                                                            "<html",
                                                            "<head",
                                                            "<script",
                                                            "<iframe",
                                                            "<h1",
                                                            "<div",
                                                            "<font",
                                                            "<table",
                                                            "<a",
                                                            "<style",
                                                            "<title",
                                                            "<b",
                                                            "<body",
                                                            "<br",
                                                            "<p",
                                                            "<!--"};

bool IsWhiteSpace(unsigned char byte) {
    return byte == 0x09 || byte == 0x0A || byte == 0x0C || byte == 0x0D || byte == 0x20;
}

} // namespace

bool LooksLikeHtml(int fd) {
    char buffer[512];
    std::size_t got = 0;
    // pread takes its own offset, so the descriptor's file position is not moved. A read may
    // return fewer bytes than asked for, hence the loop; end of file or an error other than EINTR
    // ends it, and what was read so far is judged.
    while (got < sizeof buffer) {
        const ssize_t n = pread(fd, buffer + got, sizeof buffer - got, static_cast<off_t>(got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    std::string_view text(buffer, got);
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);
    while (!text.empty() && IsWhiteSpace(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    for (const std::string_view opening : kHtmlOpenings) {
        // Text that ends right after an opening does not count, and this also keeps the index of
        // the following byte in range.
        if (text.size() <= opening.size())
            continue;
        if (shared::ToLowerAscii(std::string(text.substr(0, opening.size()))) != opening)
            continue;
        // Keeps a short opening from matching a longer word: for a body tag the entry for b fails
        // here, because an o follows, and the loop goes on to the entry for body.
        const char after = text[opening.size()];
        if (after == ' ' || after == '>')
            return true;
    }
    return false;
}

bool PageNameUsable(const std::string& name) {
    return !name.empty() && name != "." && name != ".." &&
           name.find(shared::kSeparator) == std::string::npos;
}

std::optional<NotWrittenReason> SavePage(const TLineListStr& lines, const std::string& path) {
    shared::TargetRule rule;
    rule.followLinks = false;
    // An empty file holds nothing to lose.
    rule.mayReplace = [](int fd) {
        struct stat info {};
        return (fstat(fd, &info) == 0 && info.st_size == 0) || LooksLikeHtml(fd);
    };
    shared::AtomicFileWriter writer;
    if (writer.Open(path, std::move(rule)) && writer.Write(lines.Joined()) && writer.Commit())
        return std::nullopt;
    // A failed open, write or commit without a refusal leaves the switch and becomes WriteFailed.
    switch (writer.Refusal()) {
    case shared::TargetRefusal::Link:
        return NotWrittenReason::Link;
    case shared::TargetRefusal::NotReplaceable:
        return NotWrittenReason::NotOurs;
    case shared::TargetRefusal::None:
        break;
    }
    return NotWrittenReason::WriteFailed;
}

} // namespace lister
