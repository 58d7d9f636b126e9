// The look-alike check's fingerprint of a checked file. Decoding a picture costs about as much
// as reading it, so it is taken only for a file the job may copy: one whose key the copy list
// does not hold. The read-ahead thread takes it ahead of the job for such files; a file it left
// without one (its key was in the list when it was read, or no read-ahead thread ran) and that
// the job then finds new gets it on the job's thread, from the same bytes or file.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "copier/core/copy_list.h"
#include "copier/core/copy_settings.h"
#include "copier/core/file_check.h"

namespace copier {

// Whether the copy list holds a key. The read-ahead thread asks it while the job adds to the
// list, so it must be safe against those adds.
using KeyInList = std::function<bool(const CopyListEntry&)>;

// The fingerprint of the picture of a Digested image check: drawn from the bytes the check read
// whole, else from the file (a file answered from its source hint included). Nothing when the
// check is no readable image or its picture cannot be decoded.
std::optional<uint64_t> LookPrintOf(const FileCheck& check, const std::string& path,
                                    const CopySettings& settings);

// Whether the check's fingerprint is wanted ahead of the job: it is a Digested file and `inList`
// does not find its key in the copy list. The list only grows while a job runs, so a file whose
// key it holds will be found known and its picture never looked up.
bool LookPrintWanted(const FileCheck& check, const KeyInList& inList);

// Takes the check's fingerprint (lookPrint, lookPrintTaken) unless `inList` says the copy list
// holds its key: the list only grows while a job runs, so the job will find that file known and
// never look its picture up.
void TakeLookPrintAhead(FileCheck& check, const std::string& path, const CopySettings& settings,
                        const KeyInList& inList);

// How many pictures LookPrintOf has decoded since the program started: the seam through which
// tests and benchmarks see which files were fingerprinted.
uint64_t LookPrintsTaken();

} // namespace copier
