#include "copier/core/copy_placement.h"

#include <algorithm>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

#include "copier/core/copy_host.h"
#include "shared/folder_listing.h"
#include "shared/numbered_folder.h"
#include "shared/path_text.h"

namespace copier {

namespace {

// The name part of a path: after its last separator, or the whole path when it has none.
std::string_view NamePart(std::string_view path) {
    const std::size_t slash = path.rfind(shared::kSeparator);
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

} // namespace

std::string CutAtReservedChar(std::string_view name) {
    const std::size_t at = name.find_first_of(kReservedChars);
    return std::string(at == std::string_view::npos ? name : name.substr(0, at));
}

std::string MakeFreeName(const std::string& path) {
    if (!shared::PathExists(path))
        return path;
    const std::size_t nameStart = path.size() - NamePart(path).size();
    const std::size_t dot = path.rfind('.');
    std::string base = path;
    std::string extension;
    if (dot != std::string::npos && dot >= nameStart) {
        base = path.substr(0, dot);
        extension = path.substr(dot + 1);
    }
    for (uint64_t n = 0;; ++n) {
        std::string candidate = base + "(" + std::to_string(n) + ")." + extension;
        if (!shared::PathExists(candidate))
            return candidate;
    }
}

std::string MakeNumberName(std::string_view sourceName, CopySettings& settings) {
    // The width comes from formatting RenumberDigit with "%%%02dd": below 10 a zero-padded
    // "%0Nd", from 10 on "%Nd" padded with spaces, and a negative value "%-Nd", left-aligned.
    const int64_t digit = settings.RenumberDigit;
    const int32_t renameNumber = TakeRenameNumber(settings);
    const std::string number = std::to_string(renameNumber);
    const std::size_t dot = sourceName.rfind('.');
    const std::string_view extension =
        dot == std::string_view::npos ? std::string_view() : sourceName.substr(dot);
    // A width that would make the name longer than a file name may be is narrowed to the room
    // the extension leaves: the copy is made under a shorter padding instead of failing. The
    // number itself is never cut.
    const std::size_t room =
        extension.size() < kLongestFileName ? kLongestFileName - extension.size() : 0;
    const auto padded = [&](std::size_t width) { return std::min(width, room); };
    std::string name;
    if (digit >= 0 && digit < 10) {
        const std::size_t width = padded(static_cast<std::size_t>(digit));
        if (number.size() < width) {
            // Zeros go after the sign, as printf puts them.
            const bool negative = renameNumber < 0;
            if (negative)
                name.push_back('-');
            name.append(width - number.size(), '0');
            name.append(number, negative ? 1 : 0);
        } else {
            name = number;
        }
    } else {
        const std::size_t width = padded(static_cast<std::size_t>(digit < 0 ? -digit : digit));
        const std::string padding(number.size() < width ? width - number.size() : 0, ' ');
        name = digit < 0 ? number + padding : padding + number;
    }
    name += extension;
    return name;
}

CopyPlacement::CopyPlacement(CopySettings& settings, CopyCounters& counters, CopyHost& host,
                             JobKind kind, const ChCRC32& crc)
    : settings_(settings), counters_(counters), numbers_(settings, counters), host_(host),
      kind_(kind), crc_(crc) {}

bool CopyPlacement::Nested() const {
    return kind_ == JobKind::ImageJob && settings_.ImageCopy && settings_.UnderMakedFolder;
}

bool CopyPlacement::Renaming() const {
    return kind_ == JobKind::ImageJob && settings_.ImageCopy && settings_.FlagRenameNumber;
}

std::string CopyPlacement::CurrentFolder() const {
    const std::string number = shared::NumberedFolderName(settings_.DestFolderNumber);
    std::string folder = shared::JoinPath(host_.DestFolder(), number);
    if (Nested())
        folder = shared::JoinPath(folder, number);
    return folder;
}

void CopyPlacement::CountFolderFiles() {
    // A missing folder (or one that cannot be read) has no files.
    numbers_.SetFolderFiles(
        static_cast<int32_t>(shared::CountFolderFiles(CurrentFolder()).value_or(0)));
}

void CopyPlacement::AdvanceDestFolder() {
    for (;;) {
        // A folder is counted from disk when the job first enters it; from then on the count
        // is kept here, so that list mode, which creates nothing, moves on exactly as a copy
        // would.
        const std::string folder = CurrentFolder();
        if (folder != countedFolder_) {
            CountFolderFiles();
            countedFolder_ = folder;
        }
        if (!numbers_.FolderFull())
            return;
        numbers_.NextFolder();
    }
}

void CopyPlacement::MoveOnWhenFull() {
    if (!numbers_.FolderFull())
        return;
    numbers_.NextFolder();
    AdvanceDestFolder();
}

void CopyPlacement::MakeDestFolders() {
    // Made (or found) for an earlier file: no need to ask the file system again. A folder
    // removed since is made again when a copy into it finds it missing (PlaceFile).
    const std::string current = CurrentFolder();
    if (current == madeFolder_)
        return;
    madeFolder_.clear();
    const std::string number = shared::NumberedFolderName(settings_.DestFolderNumber);
    const std::string outer = shared::JoinPath(host_.DestFolder(), number);
    bool there = true;
    if (::mkdir(outer.c_str(), 0777) == 0)
        host_.DestFolderMade(outer);
    else
        there = errno == EEXIST;
    if (Nested() && ::mkdir(shared::JoinPath(outer, number).c_str(), 0777) != 0)
        there = there && errno == EEXIST;
    if (there)
        madeFolder_ = current;
}

std::string CopyPlacement::BuildDestPath(std::string_view sourceName) {
    const std::string name =
        Renaming() ? MakeNumberName(sourceName, settings_) : std::string(sourceName);
    return shared::JoinPath(CurrentFolder(), name);
}

PlaceResult CopyPlacement::PlaceFile(const std::string& sourcePath, bool listOnly,
                                     const WholeFile* whole, CopyNamingWatch* naming) {
    PlaceResult result;
    host_.FileStarted(sourcePath);
    if (!listOnly) {
        const std::string_view sourceName = NamePart(sourcePath);
        std::string name =
            Renaming() ? MakeNumberName(sourceName, settings_) : std::string(sourceName);
        // The cut belongs to the name alone: a reserved character in the destination root
        // must never redirect the copy into another folder.
        name = CutAtReservedChar(name);
        const std::string folder = CurrentFolder();
        // The name itself is tried first without a look: the copy refuses a name that is taken
        // (a streamed copy before it reads anything, one from memory when it names the copy),
        // and only then is the next free name looked for. A name taken between that look and
        // the copy (another program writing into the folder) is looked for again.
        const std::string wanted = shared::JoinPath(folder, name);
        bool remade = false;
        bool taken = false;
        for (int attempt = 0;; ++attempt) {
            result.destination = taken ? MakeFreeName(wanted) : wanted;
            host_.FileTargetChosen(result.destination);
            result.copy =
                whole ? CopyWholeFileNoOverwrite(*whole, sourcePath, result.destination, naming,
                                                 &modes_)
                      : CopyFileNoOverwrite(sourcePath, result.destination, crc_, naming, &modes_);
            // The folder made for an earlier file was removed meanwhile: made again, once.
            if (result.copy.status == FileCopyStatus::Failed && result.copy.error == ENOENT &&
                !remade && madeFolder_ == folder && !shared::FolderExists(folder)) {
                remade = true;
                madeFolder_.clear();
                MakeDestFolders();
                continue;
            }
            if (result.copy.status != FileCopyStatus::TargetExists || attempt >= 100)
                break;
            taken = true;
        }
        if (result.copy.status != FileCopyStatus::Copied)
            return result;
    }
    result.placed = true;
    numbers_.CountFile();
    ++counters_.CopyCount;
    return result;
}

void CopyPlacement::WithdrawCopy(const PlaceResult& placed) {
    if (!placed.placed)
        return;
    if (!placed.destination.empty())
        ::unlink(placed.destination.c_str());
    numbers_.UncountFile();
    --counters_.CopyCount;
}

} // namespace copier
