#include "lister/core/list_job.h"

#include <cinttypes>
#include <cstdio>
#include <optional>
#include <sys/stat.h>
#include <utility>

#include "lister/core/modern_page.h"
#include "shared/dos_time.h"
#include "shared/folder_listing.h"
#include "shared/image_probe.h"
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
      preview_(std::make_shared<const RgbImage>()),
      writer_(settings_, state_, host_,
              [this](int32_t, const std::string&, int64_t, int64_t, const std::string& target) {
                  MakeReduced(target);
              }) {}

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
    const ListRunResult result = settings_.ContinueMaked ? ContinuousRun() : SingleFolderRun();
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
        for (;;) {
            const std::string name = shared::NumberedFolderName(n);
            folder = shared::JoinPath(shared::JoinPath(root, name), name);
            if (!shared::FolderExists(folder))
                break;
            if (ReducedFilesReplaceSources(folder)) {
                host_.Noticed({ListNoticeKind::ReducedImagesOverSources, folder});
                return ListRunResult::ReducedImagesOverSources;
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
        for (;;) {
            folder = shared::JoinPath(parent, shared::NumberedFolderName(n));
            if (!shared::FolderExists(folder))
                break;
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
        pool_ = std::make_unique<ReducePool>(reduceWorkers_, kReducePoolMemory, preview_);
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
        if (entry.entry.Probe.kind == shared::NotAnImage)
            continue;

        writer_.AddImageCell(lines, entry.entry, folder, reduced, columns, limit);
        if (modern)
            modern->AddImage(entry.entry);
        ++result.images;
        host_.Progress(i, count);
        if (AbortRequested_)
            break;
    }
    host_.Progress(i, count);
    // After an abort the images handed over past the last cell are dropped unwritten.
    pool_.reset();

    if (modern && !AbortRequested_)
        modern->MakePictures(host_, {ReduceWorkerCount(settings_.Jobs), preview_,
                                     [this] { return AbortRequested_; }});

    const std::string pageFolder = reduced ? state_.ParentFolder : folder;
    result.pagePath = shared::JoinPath(pageFolder, settings_.HTMLListName);
    result.pageSaved =
        modern ? modern->Save(result.pagePath, host_) : lines.SaveToFile(result.pagePath);
    if (modern)
        result.card = modern->Card(settings_.HTMLListName);
    if (!result.pageSaved) {
        if (lastRunFailures_.pagesNotSaved++ == 0)
            lastRunFailures_.firstPageNotSaved = result.pagePath;
        host_.Noticed({ListNoticeKind::PageNotSaved, result.pagePath});
    }
    return result;
}

void ListJob::ProbeEntry(const shared::FolderEntry& file, const std::string& folder,
                         PlannedEntry& planned) const {
    planned.probed = true;
    planned.entry.Probe =
        shared::ProbeImage(shared::JoinPath(folder, file.name), shared::GifAnimationSearch::Search,
                           ImageTypesOf(settings_));
    if (planned.entry.Probe.kind == shared::NotAnImage)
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
        if (entry.entry.Probe.kind == shared::NotAnImage)
            continue;
        // Decided once, here: the cell then makes the request this planned.
        const std::optional<ReducedImageOrder> order =
            writer_.ReducedImageFor(entry.entry, folder, limit);
        entry.entry.ReducedFileWanted = order.has_value();
        if (!order)
            continue;
        ReduceRequest request;
        request.kind = order->kind;
        request.sourcePath = order->sourcePath;
        request.width = order->width;
        request.height = order->height;
        request.targetPath = order->targetPath;
        request.probe = entry.entry.Probe;
        request.memory =
            EstimateReduceMemory(order->sourcePath, entry.entry.Probe, order->width, order->height);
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
        if (pool_->WaitForNext(DecodeWatch::kPollInterval))
            return pool_->TakeNext();
    }
}

void ListJob::MakeReduced(const std::string& targetPath) {
    ReduceOutcome outcome = AwaitReduced();
    ReducedImageResult made = outcome.result;
    if (made == ReducedImageResult::Made && !outcome.file->Commit(shared::Durability::Flush))
        made = ReducedImageResult::SaveFailed;
    if (made == ReducedImageResult::Made || made == ReducedImageResult::SaveFailed) {
        preview_ = std::move(outcome.picture);
        host_.PreviewChanged(*preview_);
    }
    if (made == ReducedImageResult::SaveFailed) {
        ++saveFailures_;
        ++lastRunFailures_.reducedImagesNotSaved;
        host_.Noticed({ListNoticeKind::ReducedImageNotSaved, targetPath});
    }
}

} // namespace lister
