// The list job seen from a terminal: notices go to standard error in English, progress shows on
// standard error when it is a terminal, and Ctrl+C becomes the abort command.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "lister/core/list_host.h"
#include "shared/cli/terminal_progress.h"

namespace lister {
class ListJob;
}

namespace lister::cli {

class CliHost : public ListHost {
public:
    explicit CliHost(std::string folder) : folder_(std::move(folder)) {}

    // The job whose abort Ctrl+C requests.
    void AttachJob(ListJob* job) { job_ = job; }

    void RunStarted() override {}
    void RunFinished() override {}
    void ImageListed(const ListedImage& image) override { fileName_ = image.name; }
    void PreviewChanged(const image::RgbImage&) override {}
    void Progress(int64_t position, int64_t maximum) override;
    void ProcessPendingMessages() override;
    std::string CurrentFolder() override { return folder_; }
    void SetCurrentFolder(const std::string& folder) override { folder_ = folder; }
    void Noticed(const ListNotice& notice) override;

private:
    void PassOnInterrupt();

    std::string folder_;
    ListJob* job_ = nullptr;
    shared::cli::TerminalProgress progress_;
    std::string fileName_;
};

} // namespace lister::cli
