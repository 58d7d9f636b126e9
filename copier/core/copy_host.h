// Everything the copy job needs from its window. The job runs on the window's thread and calls
// these at the points where it changes a display element; the GUI implements them with widgets
// (each change repainted at once), the command line with terminal output, the tests with a
// recording fake. Nothing here may start a second job.
#pragma once

#include <cstdint>
#include <string>

#include "copier/core/copy_counters.h"
#include "copier/core/copy_failures.h"

namespace copier {

// The fixed texts the job hands to the window.
inline constexpr const char* kPanel3Caption = "ﾌｫﾙﾀﾞの収集";    // collecting folders
inline constexpr const char* kPanel4CopyCaption = "ﾌｧｲﾙのｺﾋﾟｰ"; // copying files
inline constexpr const char* kPanel4ListCaption = "ﾘｽﾄ作成";    // making the list
inline constexpr const char* kLoadingText = "読み込み中";       // busy label, blue
inline constexpr const char* kSavingText = "保存中";            // busy label, red
inline constexpr const char* kAllocationErrorText = "領域確保ｴﾗｰ";

enum class BusyLabel { Hidden, Loading, Saving };

class CopyHost {
public:
    virtual ~CopyHost() = default;

    // The collection indicator Panel3: yellow (highlighted) or the button-face colour.
    virtual void SetPanel3Highlighted(bool highlighted) = 0;
    // The copy indicator Panel4: yellow or button face, and its caption.
    virtual void SetPanel4Highlighted(bool highlighted) = 0;
    virtual void SetPanel4Caption(const std::string& caption) = 0;

    // The progress gauge CGauge1.
    virtual void SetGaugeMaximum(int32_t maximum) = 0;
    virtual void SetGaugePosition(int32_t position) = 0;

    // A counter's value label shows `value` in decimal.
    virtual void ShowCounter(CounterId counter, int32_t value) = 0;

    // Status bar panel 0 (the folder gathered or the source file handled) and panel 1 (the
    // destination path of the file being copied).
    virtual void SetStatusText(int panel, const std::string& text) = 0;

    // The busy label Label4: kLoadingText in blue, kSavingText in red, or hidden.
    virtual void ShowBusyLabel(BusyLabel state) = 0;

    // Lets pending window messages through; the abort command may call CopyJob::RequestAbort
    // from inside it.
    virtual void ProcessPendingMessages() = 0;

    // The current folders of the source and destination folder lists, read anew at each call.
    virtual std::string SourceFolder() = 0;
    virtual std::string DestFolder() = 0;
    // The job made a numbered folder under the destination: the folder list re-reads its folders.
    virtual void RereadDestFolderList() = 0;

    // The message box "領域確保ｴﾗｰ" (error icon, OK, titled with the window's caption).
    virtual void ShowAllocationError() = 0;

    // The offer to save the copy list that ends every job: the path chosen in the save dialog
    // ("ｺﾋﾟｰﾘｽﾄの保存", default name "CopyList", extension FLS), or "" when it was cancelled.
    virtual std::string AskSaveCopyListPath() = 0;

    // Called once at the end of a job that had failures, before the save offer.
    virtual void ReportCopyFailures(const CopyFailureList& failures) = 0;
};

} // namespace copier
