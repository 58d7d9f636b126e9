/*
 * Settles where the reduced pictures of a modern page go and makes those that are missing or out
 * of date. The shared folder is used only when it is new or carries the marker file, and a refusal
 * is reported through `notOurs`. The making then filters the list, feeds the wanted pictures to a
 * pool of workers and commits the results one by one on the calling thread. Callers read the
 * outcome from the `ready` flag of each picture.
 */
#include "lister/core/modern_pictures.h"

#include <algorithm>
#include <filesystem>

#include "image/codec/decode_watch.h"
#include "lister/core/list_host.h"
#include "lister/core/reduce_pool.h"
#include "shared/atomic_file.h"
#include "shared/path_text.h"

namespace lister {

namespace fs = std::filesystem;

namespace {

// A link to a folder gives false, as do a missing path and a failed query.
bool IsPlainFolder(const std::string& path) {
    std::error_code error;
    return fs::symlink_status(path, error).type() == fs::file_type::directory;
}

bool IsPlainFile(const std::string& path) {
    std::error_code error;
    return fs::symlink_status(path, error).type() == fs::file_type::regular;
}

// Whether the picture at `target` is to be made: missing, older than its source, or always.
bool Wanted(const ModernPicture& picture, bool always) {
    if (always || !IsPlainFile(picture.targetPath))
        return true;
    std::error_code a, b;
    const auto made = fs::last_write_time(picture.targetPath, a);
    const auto source = fs::last_write_time(picture.sourcePath, b);
    // A time that cannot be read counts as out of date. Equal times keep the picture; only a
    // strictly newer source has it made again.
    return a || b || made < source;
}

} // namespace

// A limit of 200 gives "200", or "200z" when zoomed, so the two kinds do not share a folder.
std::string ModernSizeFolder(int32_t limit, bool zoomed) {
    return std::to_string(limit) + (zoomed ? "z" : "");
}

// An empty result with `notOurs` empty means the folder could not be set up; otherwise `notOurs`
// names what is in the way. The folder returned is not created here and may not exist yet.
std::string PrepareModernPicturesFolder(const std::string& listedFolder, std::string& notOurs) {
    notOurs.clear();
    const std::string parent = shared::WithoutLastComponent(listedFolder);
    const std::string name = shared::LastComponent(listedFolder);
    if (parent.empty() || name.empty())
        return {};
    const std::string ours = shared::JoinPath(parent, kModernPicturesFolder);
    const std::string marker = shared::JoinPath(ours, kModernPicturesMarker);
    std::error_code error;
    if (fs::symlink_status(ours, error).type() == fs::file_type::not_found) {
        if (!fs::create_directory(ours, error) ||
            !shared::ReplaceFileAtomically(marker, "Made by Ondrel for its modern list pages.\n"))
            return {};
    } else if (!IsPlainFolder(ours) || !IsPlainFile(marker)) {
        notOurs = ours;
        return {};
    }
    const std::string folder = shared::JoinPath(ours, name);
    // A link inside our folder was not put there by us either.
    const auto type = fs::symlink_status(folder, error).type();
    if (type != fs::file_type::not_found && type != fs::file_type::directory) {
        notOurs = folder;
        return {};
    }
    return folder;
}

// `aborted` must hold a callable, as it is called without a check once a picture is wanted.
void MakeModernPictures(std::vector<ModernPicture>& pictures, bool always, int workers,
                        ListHost& host, const std::function<bool()>& aborted) {
    std::vector<std::size_t> wanted;
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        if (Wanted(pictures[i], always))
            wanted.push_back(i);
        else
            pictures[i].ready = true;
    }
    if (wanted.empty())
        return;

    ReducePool pool(workers, kReducePoolMemory);
    const auto ahead = static_cast<int64_t>(4 * std::max(workers, 1));
    std::size_t submitted = 0;
    for (std::size_t taken = 0; taken < wanted.size(); ++taken) {
        // Keeps the pool supplied without queuing the whole list: with 3 workers it submits while
        // fewer than 12 are outstanding. The first test makes sure the picture awaited next has
        // been submitted, or the wait below could not end.
        while (submitted < wanted.size() && (submitted <= taken || pool.Outstanding() < ahead)) {
            const ModernPicture& picture = pictures[wanted[submitted++]];
            std::error_code error;
            fs::create_directories(shared::WithoutLastComponent(picture.targetPath), error);
            ReduceRequest request;
            request.kind = picture.entry.Probe.kind;
            request.sourcePath = picture.sourcePath;
            request.width = picture.width;
            request.height = picture.height;
            request.targetPath = picture.targetPath;
            request.probe = picture.entry.Probe;
            // Never written through a link, even inside Ondrel's own folder.
            request.file.targetRule.followLinks = false;
            request.memory =
                EstimateReduceMemory(picture.entry.Probe, picture.width, picture.height);
            pool.Submit(std::move(request));
        }
        // Waits in short turns so that messages and an abort are handled while a picture is being
        // made. After an abort the remaining pictures are not marked ready.
        for (;;) {
            host.ProcessPendingMessages();
            if (aborted()) {
                pool.Abort();
                return;
            }
            if (pool.WaitForNext(image::DecodeWatch::kPollInterval))
                break;
        }
        ReduceOutcome outcome = pool.TakeNext();
        // Pairs an outcome with its picture by position, so it relies on the pool giving results
        // back in the order of submission.
        ModernPicture& picture = pictures[wanted[taken]];
        if (outcome.result == ReducedImageResult::Made &&
            outcome.file->Commit(shared::Durability::Flush)) {
            picture.ready = true;
        } else if (outcome.result == ReducedImageResult::Made ||
                   outcome.result == ReducedImageResult::SaveFailed) {
            // Reached when the commit failed or the worker could not save. Other failures pass
            // without a notice, and the picture is simply not marked ready.
            host.Noticed({ListNoticeKind::ReducedImageNotSaved, picture.targetPath});
        }
    }
}

} // namespace lister
