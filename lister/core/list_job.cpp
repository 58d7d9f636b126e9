#include "lister/core/list_job.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <optional>
#include <set>
#include <sys/stat.h>
#include <utility>

#include "image/codec/decode_limits.h"
#include "image/probe/image_probe.h"
#include "lister/core/modern_page.h"
#include "lister/core/modern_page_assets.h"
#include "lister/core/page_file.h"
#include "shared/dos_time.h"
#include "shared/folder_listing.h"
#include "shared/numbered_folder.h"
#include "shared/path_text.h"
#include "shared/scoped_flag.h"

namespace lister {

namespace {

bool SameFolderOnDisk(const std::string& a, const std::string& b) {
    struct stat first {};
    struct stat second {};
    return stat(a.c_str(), &first) == 0 && stat(b.c_str(), &second) == 0 &&
           first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

static_assert(kLargestReducedLimit == image::kMaxTargetSide);

// The folders a continuous run has listed or written pages in, by device and inode, so that a
// numbered folder that leads back to one of them (00003 -> 00001) is never entered: its pass
// would write over the pages and reduced images made there. The folder the run walks in and
// each folder above it count from the start, so 00004 -> . or -> .. is not entered either.
class WalkedFolders {
public:
    explicit WalkedFolders(const std::string& walkFolder) {
        std::string path = walkFolder.empty() ? std::string(1, shared::kSeparator) : walkFolder;
        // The root's ".." is the root itself, where the climb ends.
        for (int level = 0; level < 4096; ++level) {
            const std::optional<Id> id = IdOf(path);
            if (!id || !seen_.insert(*id).second)
                break;
            path += "/..";
        }
    }

    // True, and remembered, when the folder is met for the first time.
    bool Enter(const std::string& folder) {
        const std::optional<Id> id = IdOf(folder);
        return !id || seen_.insert(*id).second;
    }

private:
    using Id = std::pair<dev_t, ino_t>;
    static std::optional<Id> IdOf(const std::string& folder) {
        struct stat info {};
        if (stat(folder.c_str(), &info) != 0)
            return std::nullopt;
        return Id{info.st_dev, info.st_ino};
    }
    std::set<Id> seen_;
};

// The name the walk would count to after the last 64-bit number, for its end message.
std::string NameAfterLastNumber() {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%" PRIu64,
                  static_cast<uint64_t>(shared::kLastFolderNumber) + 1);
    return buffer;
}

} // namespace

bool ReducedFilesReplaceSources(const std::string& folder) {
    const std::string parent = shared::WithoutLastComponent(folder);
    // A reduced file goes to JoinPath(parent, name), its source is JoinPath(folder, name); any
    // name shows whether the two paths coincide.
    if (shared::JoinPath(parent, "x") == shared::JoinPath(folder, "x"))
        return true;
    return SameFolderOnDisk(folder, parent.empty() ? std::string(1, shared::kSeparator) : parent);
}

ListJob::ListJob(ListHost& host, shared::TProfile& profile, ListSettings settings)
    : host_(host), profile_(profile), settings_(std::move(settings)),
      preview_(std::make_shared<const image::RgbImage>()),
      writer_(settings_, state_, host_,
              [this](image::ImageKind, const std::string&, int64_t, int64_t,
                     const std::string& target) { MakeReduced(target); }) {
    writer_.SetCellCheck([this] { return !reducedAborted_; });
}

ListJob::~ListJob() = default;

ListRunResult ListJob::RunListJob() {
    if (running_)
        return ListRunResult::AlreadyRunning;
    shared::ScopedFlag running(running_);
    lastRunFailures_ = {};
    // The continuous run never lists the selected folder itself (only its name and parent
    // count), so only the single-folder run needs it to be there.
    if (!settings_.ContinueMaked && !shared::FolderExists(host_.CurrentFolder()))
        return ListRunResult::FolderNotOpened;

    host_.RunStarted();
    ListRunResult result = ListRunResult::MaxPixelUnusable;
    if (settings_.MakeSmallImage &&
        (settings_.MaxPixel < kSmallestReducedLimit || settings_.MaxPixel > kLargestReducedLimit)) {
        // Every reduced image would be missing from the page: nothing is written.
        ListNotice notice{ListNoticeKind::MaxPixelUnusable, host_.CurrentFolder()};
        notice.number = settings_.MaxPixel;
        host_.Noticed(notice);
    } else {
        result = settings_.ContinueMaked ? ContinuousRun() : SingleFolderRun();
    }
    host_.RunFinished();
    return result;
}

ListRunResult ListJob::SingleFolderRun() {
    if (settings_.MakeSmallImage && ReducedFilesReplaceSources(host_.CurrentFolder())) {
        host_.Noticed({ListNoticeKind::ReducedImagesOverSources, host_.CurrentFolder()});
        return ListRunResult::ReducedImagesOverSources;
    }
    ListFolder(settings_.MakeSmallImage, settings_.MaxColumn, settings_.MaxPixel);
    if (AbortRequested_)
        return ListRunResult::Aborted;
    if (settings_.MakeSmallImage && settings_.MakeSmallImageAndOrgImageList) {
        ListFolder(false, settings_.SubImageColmn, settings_.SubImageMaxSize);
        if (AbortRequested_)
            return ListRunResult::Aborted;
    }
    return ListRunResult::Completed;
}

ListRunResult ListJob::ContinuousRun() {
    const std::string selected = host_.CurrentFolder();
    // 64-bit: the walk counts on past 2^31 - 1 and stops after the last 64-bit number.
    int64_t n = shared::LeadingNumber(shared::LastComponent(selected));
    const std::string parent = shared::WithoutLastComponent(selected);
    const int levels = shared::SeparatorCount(selected);
    std::string folder;
    // With the modern page the walk ends with an index of the folders it listed.
    std::vector<FolderCard> cards;
    std::string indexFolder = parent;
    const auto keepCard = [&](const PassResult& pass) {
        if (pass.card)
            cards.push_back(*pass.card);
    };

    if (settings_.MakeSmallImage) {
        if (levels < 2) {
            host_.Noticed({ListNoticeKind::TooFewLevelsWithReducedImages, selected});
            return ListRunResult::TooFewLevels;
        }
        const std::string root = shared::WithoutLastComponent(parent);
        indexFolder = root;
        WalkedFolders walked(root);
        for (;;) {
            const std::string name = shared::NumberedFolderName(n);
            const std::string outer = shared::JoinPath(root, name);
            folder = shared::JoinPath(outer, name);
            if (!shared::FolderExists(folder))
                break;
            if (ReducedFilesReplaceSources(folder)) {
                host_.Noticed({ListNoticeKind::ReducedImagesOverSources, folder});
                return ListRunResult::ReducedImagesOverSources;
            }
            // The outer folder takes the reduced images and their page, the inner one is listed.
            if (!walked.Enter(outer) || !walked.Enter(folder)) {
                host_.Noticed({ListNoticeKind::ContinuousRunMetListedFolder, folder});
                return ListRunResult::ContinuousRunEnded;
            }
            TakeUpFolder(folder);
            keepCard(ListFolder(true, settings_.MaxColumn, settings_.MaxPixel));
            if (AbortRequested_)
                return ListRunResult::Aborted;
            if (settings_.MakeSmallImageAndOrgImageList) {
                ListFolder(false, settings_.SubImageColmn, settings_.SubImageMaxSize);
                if (AbortRequested_)
                    return ListRunResult::Aborted;
            }
            if (n == shared::kLastFolderNumber) {
                const std::string after = NameAfterLastNumber();
                folder = shared::JoinPath(shared::JoinPath(root, after), after);
                break;
            }
            ++n;
        }
    } else {
        if (levels < 1) {
            host_.Noticed({ListNoticeKind::TooFewLevels, selected});
            return ListRunResult::TooFewLevels;
        }
        WalkedFolders walked(parent);
        for (;;) {
            folder = shared::JoinPath(parent, shared::NumberedFolderName(n));
            if (!shared::FolderExists(folder))
                break;
            if (!walked.Enter(folder)) {
                host_.Noticed({ListNoticeKind::ContinuousRunMetListedFolder, folder});
                return ListRunResult::ContinuousRunEnded;
            }
            TakeUpFolder(folder);
            keepCard(ListFolder(false, settings_.MaxColumn, settings_.MaxPixel));
            if (AbortRequested_)
                return ListRunResult::Aborted;
            if (n == shared::kLastFolderNumber) {
                folder = shared::JoinPath(parent, NameAfterLastNumber());
                break;
            }
            ++n;
        }
    }
    if (!cards.empty())
        SaveFolderIndex(indexFolder, cards, settings_.MaxPixel, settings_.MaxColumn, host_);
    host_.Noticed({ListNoticeKind::ContinuousRunEnded, folder});
    return ListRunResult::ContinuousRunEnded;
}

void ListJob::TakeUpFolder(const std::string& folder) {
    host_.SetCurrentFolder(folder);
    RecordRunDir(profile_, folder);
}

PassResult ListJob::ListFolder(bool reduced, int32_t columns, int32_t limit) {
    AbortRequested_ = false;
    ++passesRun_;
    TLineListStr lines;
    state_.ImageNumber = 1;
    const std::string folder = host_.CurrentFolder();
    if (reduced) {
        state_.CurrentFolderName = shared::LastComponent(folder);
        state_.ParentFolder = shared::WithoutLastComponent(folder);
    }

    writer_.StartPage(lines);
    writer_.AddFolderLines(lines, folder, reduced);
    // The modern page is built beside the classic lines, which still drive the reports and the
    // reduced images, and is saved in their place.
    std::optional<ModernPage> modern;
    if (settings_.PageStyle == 1)
        modern.emplace(settings_, ModernPagePass{folder, reduced, limit, columns});

    PassResult result;
    auto listing = shared::ListFolder(folder, shared::FolderListing::FilesOnly);
    result.folderOpened = listing.has_value();
    const std::vector<shared::FolderEntry> entries =
        listing ? std::move(*listing) : std::vector<shared::FolderEntry>{};
    const auto count = static_cast<int64_t>(entries.size());
    result.entries = count;

    // A reduced pass hands its images to the pool ahead of their cells; the cells, the reports
    // and the abort tests stay here, in list order.
    std::vector<PlannedEntry> planned(entries.size());
    if (reduced) {
        reduceWorkers_ = ReduceWorkerCount(settings_.Jobs);
        pool_ = std::make_unique<ReducePool>(reduceWorkers_, kReducePoolMemory);
        nextPlanned_ = 0;
    }

    host_.Progress(0, count);
    int64_t i = 0;
    for (; i < count; ++i) {
        host_.ProcessPendingMessages();
        const shared::FolderEntry& file = entries[static_cast<std::size_t>(i)];
        if (file.name == "." || file.name == "..")
            continue;
        if (pool_)
            PlanAhead(entries, folder, limit, i, planned);
        PlannedEntry& entry = planned[static_cast<std::size_t>(i)];
        if (!entry.probed)
            ProbeEntry(file, folder, entry);
        if (entry.entry.Probe.kind == image::ImageKind::NotAnImage)
            continue;

        if (writer_.AddImageCell(lines, entry.entry, folder, reduced, columns, limit)) {
            if (modern)
                modern->AddImage(entry.entry);
            ++result.images;
        }
        if (reduced && entry.entry.ReducedFile) {
            // The cell shows whatever stands there; it is named, not replaced.
            const std::string target = shared::JoinPath(state_.ParentFolder, file.name);
            if (*entry.entry.ReducedFile == ReducedFileAction::LeaveLink)
                NotWritten({ListNoticeKind::ReducedImageNotSaved, target, NotWrittenReason::Link});
            else if (*entry.entry.ReducedFile == ReducedFileAction::LeaveNotOurs)
                NotWritten(
                    {ListNoticeKind::ReducedImageNotSaved, target, NotWrittenReason::NotOurs});
        }
        host_.Progress(i, count);
        if (AbortRequested_)
            break;
    }
    host_.Progress(i, count);
    // After an abort the images handed over past the last cell are dropped unwritten.
    pool_.reset();

    if (modern && !AbortRequested_)
        modern->MakePictures(
            host_, {ReduceWorkerCount(settings_.Jobs), [this] { return AbortRequested_; }});

    const std::string pageFolder = reduced ? state_.ParentFolder : folder;
    result.pagePath = shared::JoinPath(pageFolder, settings_.HTMLListName);
    std::string pageText;
    if (modern) {
        modern->PlaceFilesBeside(shared::WithoutLastComponent(result.pagePath), host_);
        pageText = modern->Text();
        result.card = modern->Card(settings_.HTMLListName);
    } else {
        pageText = lines.Joined();
    }
    SavePassPage(pageText, result, entries, planned, folder);
    return result;
}

void ListJob::SavePassPage(const std::string& pageText, PassResult& result,
                           const std::vector<shared::FolderEntry>& entries,
                           std::vector<PlannedEntry>& planned, const std::string& folder) {
    const std::string& name = settings_.HTMLListName;
    std::optional<NotWrittenReason> refused;
    if (!PageNameUsable(name)) {
        refused = NotWrittenReason::NameRefused;
    } else {
        // A page named like one of the images would be written over it (on a reduced pass, over
        // its reduced image), while the page shows it as a cell. An entry the pass did not reach
        // (after an abort) is probed now.
        const auto same =
            std::find_if(entries.begin(), entries.end(),
                         [&](const shared::FolderEntry& e) { return e.name == name; });
        if (same != entries.end()) {
            PlannedEntry& entry = planned[static_cast<std::size_t>(same - entries.begin())];
            if (!entry.probed)
                ProbeEntry(*same, folder, entry);
            if (entry.entry.Probe.kind != image::ImageKind::NotAnImage)
                refused = NotWrittenReason::NamesListedImage;
        }
    }
    // A modern page whose bytes are already there is left untouched, so a rerun over a folder
    // that did not change rewrites nothing.
    const bool unchanged = settings_.PageStyle == 1 && HoldsBytes(result.pagePath, pageText);
    if (!refused && !unchanged)
        refused = SavePageText(pageText, result.pagePath);
    result.pageSaved = !refused;
    if (refused)
        NotWritten({ListNoticeKind::PageNotSaved, result.pagePath, *refused});
}

void ListJob::NotWritten(const ListNotice& notice) {
    RunFailures& failures = lastRunFailures_;
    if (notice.kind == ListNoticeKind::PageNotSaved) {
        if (failures.pagesNotSaved++ == 0)
            failures.firstPageNotSaved = notice.path;
    } else {
        ++failures.reducedImagesNotSaved;
    }
    const auto group =
        std::find_if(failures.groups.begin(), failures.groups.end(), [&](const auto& g) {
            return g.first.kind == notice.kind && g.first.reason == notice.reason;
        });
    if (group != failures.groups.end())
        ++group->count;
    else
        failures.groups.push_back({notice, 1});
    host_.Noticed(notice);
}

void ListJob::ProbeEntry(const shared::FolderEntry& file, const std::string& folder,
                         PlannedEntry& planned) const {
    planned.probed = true;
    planned.entry.Probe =
        image::ProbeImage(shared::JoinPath(folder, file.name), image::GifAnimationSearch::Search,
                          ImageTypesOf(settings_));
    if (planned.entry.Probe.kind == image::ImageKind::NotAnImage)
        return;
    planned.entry.ImageName = file.name;
    planned.entry.FileSize = static_cast<int64_t>(file.size);
    planned.entry.LastWrite = shared::ToDosDateTime(file.modifiedTime);
}

void ListJob::PlanAhead(const std::vector<shared::FolderEntry>& files, const std::string& folder,
                        int32_t limit, int64_t current, std::vector<PlannedEntry>& planned) {
    // Enough requests waiting that a worker finding one slow file does not leave the others
    // idle, few enough that the probes ahead stay cheap.
    const int64_t ahead = 4 * static_cast<int64_t>(reduceWorkers_);
    const auto count = static_cast<int64_t>(files.size());
    while (nextPlanned_ < count && (nextPlanned_ <= current || pool_->Outstanding() < ahead)) {
        const int64_t j = nextPlanned_++;
        const shared::FolderEntry& file = files[static_cast<std::size_t>(j)];
        if (file.name == "." || file.name == "..")
            continue;
        PlannedEntry& entry = planned[static_cast<std::size_t>(j)];
        ProbeEntry(file, folder, entry);
        if (entry.entry.Probe.kind == image::ImageKind::NotAnImage)
            continue;
        // Decided once, here: the cell then makes the request this planned.
        const ReducedImagePlan plan = writer_.PlanReducedImage(entry.entry, folder, limit);
        entry.entry.ReducedFile = plan.action;
        if (plan.action != ReducedFileAction::Make)
            continue;
        const ReducedImageOrder& order = plan.order;
        ReduceRequest request;
        request.kind = order.kind;
        request.sourcePath = order.sourcePath;
        request.width = order.width;
        request.height = order.height;
        request.targetPath = order.targetPath;
        request.probe = entry.entry.Probe;
        request.memory = EstimateReduceMemory(entry.entry.Probe, order.width, order.height);
        // Marked as ours with the source it was made from; put in place only where nothing, or
        // a reduced image of ours, stands at the moment of writing.
        if (order.source)
            request.file.comment = ReducedImageComment(*order.source);
        request.file.targetRule = ReducedFileTargetRule(limit);
        pool_->Submit(std::move(request));
    }
}

ReduceOutcome ListJob::AwaitReduced() {
    // As a decode on this thread would: the host handles its messages first and then every
    // poll interval while the outcome is not there, and an abort drops it.
    for (;;) {
        host_.ProcessPendingMessages();
        if (AbortRequested_) {
            pool_->Abort();
            return {};
        }
        if (pool_->WaitForNext(image::DecodeWatch::kPollInterval))
            return pool_->TakeNext();
    }
}

void ListJob::MakeReduced(const std::string& targetPath) {
    ReduceOutcome outcome = AwaitReduced();
    reducedAborted_ = outcome.result == ReducedImageResult::Aborted;
    std::optional<NotWrittenReason> notWritten;
    switch (outcome.result) {
    case ReducedImageResult::Made:
        if (!outcome.file->Commit(shared::Durability::Flush)) {
            // Something that is not ours, or a link, came to stand there while it was made.
            const shared::TargetRefusal refusal = outcome.file->Refusal();
            notWritten = refusal == shared::TargetRefusal::Link ? NotWrittenReason::Link
                         : refusal == shared::TargetRefusal::NotReplaceable
                             ? NotWrittenReason::NotOurs
                             : NotWrittenReason::WriteFailed;
        }
        break;
    case ReducedImageResult::SaveFailed:
        notWritten = NotWrittenReason::WriteFailed;
        break;
    case ReducedImageResult::SourceUnusable:
        notWritten = NotWrittenReason::SourceUnusable;
        break;
    case ReducedImageResult::SizeUnusable:
        notWritten = NotWrittenReason::SizeUnusable;
        break;
    case ReducedImageResult::Aborted:
        break;
    }
    // A picture drawn shows in the preview, also when its file could not be put in place.
    if (outcome.picture) {
        preview_ = std::move(outcome.picture);
        host_.PreviewChanged(*preview_);
    }
    if (notWritten == NotWrittenReason::WriteFailed)
        ++saveFailures_;
    if (notWritten)
        NotWritten({ListNoticeKind::ReducedImageNotSaved, targetPath, *notWritten});
}

} // namespace lister
