// The copy-list reader on arbitrary bytes: every line must read without a crash, and whatever was
// read must write back to lines that read again to the same entries.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "copier/core/copy_list.h"
#include "copier/core/copy_list_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    copier::CopyList list;
    copier::CopyCounters counters;
    copier::ReadCopyListText(bytes, list, counters);
    if (static_cast<std::size_t>(counters.CopyListCount) != list.Count())
        std::abort();
    const std::string written = copier::FormatCopyList(list);
    copier::CopyList again;
    copier::CopyCounters againCounters;
    copier::ReadCopyListText(written, again, againCounters);
    if (copier::FormatCopyList(again) != written)
        std::abort();
    for (std::size_t b = 0; b < copier::CopyList::kBucketCount; ++b)
        for (const copier::CopyListEntry& e : list.Bucket(b))
            if (!again.FindInCopyList(e))
                std::abort();
    return 0;
}
