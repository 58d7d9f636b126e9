#include "copier/core/look_alike_book.h"

#include <cstdio>

#include "copier/core/copy_host.h"
#include "copier/core/copy_list.h"

namespace copier {

void LookAlikeBook::TellRead(const std::string& path, const LookAlikeStore::ReadResult& read,
                             CopyHost& host) {
    if (read.readFailed)
        host.LookAlikeFileProblem(path, LookAlikeFileNotice::CannotRead, 0);
    else if (!read.ours)
        host.LookAlikeFileProblem(path, LookAlikeFileNotice::NotFingerprints, 0);
    else if (read.damaged > 0)
        host.LookAlikeFileProblem(path, LookAlikeFileNotice::DamagedLines, read.damaged);
}

void LookAlikeBook::Prepare(const std::vector<std::string>& lists, const CopyList& list,
                            const std::vector<std::string>& owners, const std::string& writeOwner,
                            CopyHost& host) {
    active_ = true;
    for (const std::string& listPath : lists) {
        const std::string path = LookAlikeFilePath(listPath);
        if (!readFiles_.insert(path).second)
            continue;
        const LookAlikeStore::ReadResult read = store_.ReadFile(path, false);
        if (!read.found) {
            // A list that is only planned (not there yet), or still empty, has no pictures
            // whose look-alikes could be missed.
            if (list.Count() > 0)
                host.LookAlikeFileProblem(path, LookAlikeFileNotice::Missing, 0);
            continue;
        }
        TellRead(path, read, host);
    }
    // Journals are read whole each time: the entries this run wrote itself are held already.
    const std::string writePath = LookAlikeJournalPath(writeOwner);
    if (writePath != journal_.Path())
        journalHoldsOthers_ = false;
    for (const std::string& owner : owners) {
        const std::string path = LookAlikeJournalPath(owner);
        const LookAlikeStore::ReadResult read = store_.ReadFile(path, true);
        // Lines a killed job left in the journal this job writes keep it from being dropped.
        if (path == writePath && read.added > 0)
            journalHoldsOthers_ = true;
        TellRead(path, read, host);
    }
    journal_.SetPath(writePath);
}

std::optional<LookAlikeMatch> LookAlikeBook::Lookup(uint64_t print, int maxDistance) const {
    LookAlikeMatch match;
    match.entry = store_.Nearest(print, maxDistance, match.distance);
    if (match.entry == nullptr)
        return std::nullopt;
    return match;
}

void LookAlikeBook::Register(uint64_t print, const CopyListEntry& key, const std::string& copyPath,
                             CopyHost& host) {
    LookAlikeEntry entry{print, key, copyPath};
    if (!store_.Add(entry))
        return;
    if (!journal_.Append(entry) && !journalFailedTold_) {
        journalFailedTold_ = true;
        host.LookAlikeFileProblem(journal_.Path(), LookAlikeFileNotice::JournalFailed, 0);
    }
}

void LookAlikeBook::JobEnded() {
    journal_.Sync();
}

void LookAlikeBook::ListSaved(const std::string& listPath, const std::vector<std::string>& owners,
                              CopyHost& host) {
    if (!active_)
        return;
    const std::string path = LookAlikeFilePath(listPath);
    if (!store_.Save(path)) {
        // The journals stay: the next job on the list takes their entries in again.
        host.LookAlikeFileProblem(path, LookAlikeFileNotice::CannotSave, 0);
        return;
    }
    readFiles_.insert(path);
    journal_.Close();
    journalHoldsOthers_ = false;
    for (const std::string& owner : owners)
        (void)std::remove(LookAlikeJournalPath(owner).c_str());
}

void LookAlikeBook::DropJournal() {
    if (!journal_.Written() || journalHoldsOthers_)
        return;
    journal_.Close();
    (void)std::remove(journal_.Path().c_str());
}

} // namespace copier
