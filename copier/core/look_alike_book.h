// The copy job's look-alike check: the fingerprints of the archived pictures (look_alike_store.h)
// loaded from beside the job's copy lists and their journals, the lookup of each new picture, the
// registering of each one placed, and the save beside a saved copy list. A fingerprint file that
// is missing, damaged or not ours costs only the check of the pictures it would have held: the
// host is told, and the copy job goes on as it always does.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "copier/core/copy_list.h"
#include "copier/core/look_alike_report.h"
#include "copier/core/look_alike_store.h"

namespace copier {

class CopyHost;
class CopyList;

// The fingerprint a job looks up, taken from an image file's checked bytes or the file itself.
struct LookAlikeMatch {
    const LookAlikeEntry* entry = nullptr;
    int distance = 0;
};

class LookAlikeBook {
public:
    // Before a job with the check on: reads the fingerprint files of `lists` not read yet
    // (telling the host of a missing one when `list` holds entries, and of any damage), takes in
    // the journals beside `owners`, and names the journal the job writes beside `writeOwner`.
    void Prepare(const std::vector<std::string>& lists, const CopyList& list,
                 const std::vector<std::string>& owners, const std::string& writeOwner,
                 CopyHost& host);
    // The nearest archived picture within `maxDistance` bits, if any.
    std::optional<LookAlikeMatch> Lookup(uint64_t print, int maxDistance) const;
    // Registers a picture entered in the copy list; it goes to the journal at once.
    void Register(uint64_t print, const CopyListEntry& key, const std::string& copyPath,
                  CopyHost& host);
    // The end of a job: the journal's lines are put on the disk.
    void JobEnded();

    // After the copy list was saved to `listPath`: writes the fingerprint file beside it when
    // this run has read or registered fingerprints, then removes the journals beside `owners`.
    void ListSaved(const std::string& listPath, const std::vector<std::string>& owners,
                   CopyHost& host);
    // The job's own journal is dropped with its copy journal (the user declined the list).
    void DropJournal();

    bool Active() const { return active_; }
    const LookAlikeStore& Store() const { return store_; }

private:
    void TellRead(const std::string& path, const LookAlikeStore::ReadResult& read, CopyHost& host);

    LookAlikeStore store_;
    LookAlikeJournal journal_;
    std::set<std::string> readFiles_; // fingerprint files read (or found missing) by this run
    bool active_ = false;             // fingerprints were read or registered by this run
    bool journalFailedTold_ = false;
    bool journalHoldsOthers_ = false; // the journal held lines of a killed job when taken in
};

} // namespace copier
