// What the list job needs from its window. The window program implements it with its widgets
// (each change followed at once by a repaint, since the job runs on the window thread), the
// command line with terminal output, the tests with a recording fake.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "lister/core/rgb_image.h"

namespace lister {

class ListHost {
public:
    virtual ~ListHost() = default;

    // The status bar panels 0 to 3 for the image being listed: its file name, width, height and
    // file size with thousands separators. The whole status bar is repainted.
    virtual void SetStatusTexts(const std::array<std::string, 4>& texts) = 0;
    // The caption strip above the preview (`Panel1`): the image's name in lower case.
    virtual void SetCaption(const std::string& text) = 0;
    // The preview (`Image1`): the reduced image just drawn.
    virtual void ShowPreview(const RgbImage& image) = 0;
    // The progress gauge (`CGauge1`): position out of maximum within the folder's entries.
    virtual void SetGauge(int64_t position, int64_t maximum) = 0;
    // Enables the abort button (`SpeedButton4`) and menu item (`A1`) for a run, disables them
    // when it ends.
    virtual void SetAbortEnabled(bool enabled) = 0;
    // Lets the window system handle what is pending (repaints, the abort command). The job
    // calls it once per folder entry.
    virtual void ProcessPendingMessages() = 0;

    // The current folder of the folder list (`DirectoryListBox1`), without trailing separator.
    virtual std::string CurrentFolder() = 0;
    // Makes a folder current and refreshes the list (the continuous run's walk).
    virtual void SetCurrentFolder(const std::string& folder) = 0;

    // Brings the window to the front and shows a message box with the text.
    virtual void ShowMessage(const std::string& text) = 0;
    // Records the folder a continuous run has taken up (the key "RunDir").
    virtual void RecordRunFolder(const std::string& folder) = 0;
};

} // namespace lister
