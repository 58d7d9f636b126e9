// Ondrel's main window: the folder pane, the toolbar, the preview with its caption strip and
// gauge, the status bar, the menus and their commands, the drop start, and the list job's host.
#pragma once

#include "lister/core/list_host.h"
#include "lister/core/list_job.h"
#include "lister/core/list_settings.h"
#include "shared/gui/command_guard.h"
#include "shared/gui/forward.h"
#include "shared/profile.h"

#include <QMainWindow>
#include <QUrl>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QAction;
class QLabel;
class QSplitter;
class QToolButton;

namespace lister::gui {

class TImage;

// Where the window finds its files and how it hands files to the desktop. Every empty field is
// found the ordinary way; tests fill them so that nothing of the user's is touched.
struct MainFormSetup {
    std::string iniFile;       // default: the INI rule of shared::LocateIniFile
    std::string programFolder; // default: the executable's folder
    std::string helpFile;      // default: the help rule of shared::LocateHelpFile
    std::string startFolder;   // the folder list's folder before "RunDir"; default: the process's
    // The desktop's default action on a file. It calls `answered` once, at once or later from
    // the event loop, with false when no program took the file. Default: the desktop's opener
    // run on the file (OpenWithDesktop).
    std::function<void(const QUrl& file, std::function<void(bool opened)> answered)> openUrl;
};

class TMainForm : public QMainWindow, public ListHost {
    Q_OBJECT
public:
    explicit TMainForm(MainFormSetup setup = {}, QWidget* parent = nullptr);
    ~TMainForm() override;

    // Runs a job on the current folder with the stored settings. A start that arrives while a
    // job runs (through the message pump, from the create command or a drop) is ignored.
    void StartJob();
    bool JobRunning() const { return job_->Running(); }

    ListSettings& Settings() { return settings_; }
    shared::TProfile& Profile() { return profile_; }
    const std::string& HelpFileName() const { return helpFile_; }

    // ListHost: the job's reports shown on this window, each repainted at once since the job
    // runs on the window thread. A run enables the abort button and menu item; the image being
    // listed fills the status bar (name, width, height, file size with thousands separators) and
    // the strip above the preview (its name in lower case); the reduced image just drawn is the
    // preview; progress is the gauge; the current folder is the folder list's; a notice is a
    // message box in front of the window.
    void RunStarted() override;
    void RunFinished() override;
    void ImageListed(const ListedImage& image) override;
    void PreviewChanged(const image::RgbImage& image) override;
    void Progress(int64_t position, int64_t maximum) override;
    void ProcessPendingMessages() override;
    std::string CurrentFolder() override;
    void SetCurrentFolder(const std::string& folder) override;
    void Noticed(const ListNotice& notice) override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildControls();
    void BuildToolbar(QWidget* toolbar);
    void BuildMenus();
    void LayOutFolderPane();
    void ApplyOuterSize();
    void BringToFront();
    void ShowError(const QString& text);

    // Start-up: the INI and the help file found, the settings, the window's place and the
    // stored run folder read.
    void StartUp();
    // Writes the window's place, unless it is minimised or maximised.
    void StorePlace();

    // Makes the folder the user highlighted in the folder list the current one, so that a
    // command works on the folder the user sees chosen; says so and gives false when it cannot
    // be opened.
    bool TakeHighlightedFolder();

    // The commands of the menus and the toolbar.
    void ShowCreateDialog();
    void Abort();
    void ShowListPage();
    void ShowHelp();
    void ShowAbout();
    // Asks the window to close, which ends the program.
    void Exit();
    // The abort item follows the abort button when the File menu opens; the help item is
    // offered when the help file exists.
    void FileMenuOpening();
    void HelpMenuOpening();

    // The drop start: the first dropped path becomes the current folder (a file gives the folder
    // holding it) and a job starts there with the stored settings. Ignored while a job runs.
    void DropStart(const std::vector<std::string>& paths);
    // Reads the volumes and the current folder's sub-folders again, so folders made or removed
    // meanwhile show; when the window comes to the front and on F5.
    void RereadFolders();
    // Where the list page of the current folder lies under these settings.
    std::string ListPagePath(const ListSettings& settings);
    // Hands a file to the desktop; when no program takes it, says so naming `name`.
    void OpenOnDesktop(const std::string& path, const QString& name);
    // After a single-folder run without reduced images, which leaves no other sign of its end.
    void ShowRunEnd(ListRunResult result);

    MainFormSetup setup_;
    ListSettings settings_;
    shared::TProfile profile_;
    std::string programFolder_;
    std::string helpFile_;
    std::unique_ptr<ListJob> job_;
    QSize outerSize_{630, 460};
    QSize appliedFrame_;
    bool placeFixed_ = false;
    bool closeAfterJob_ = false;
    // An allocation failure is shown like any other error, with its own text.
    shared::gui::CommandGuard commands_{this};
    // The source of the image listed last, whose reduced image the preview shows next.
    std::string listedSource_;

    QAction* abortItem_ = nullptr;
    QAction* helpItem_ = nullptr;
    QToolButton* abortButton_ = nullptr;
    shared::gui::TStatusBar* statusBar_ = nullptr;
    QSplitter* splitter_ = nullptr;
    QWidget* folderPane_ = nullptr;
    shared::gui::TDriveComboBox* driveSelector_ = nullptr;
    shared::gui::TDirectoryListBox* folderList_ = nullptr;
    QLabel* imageNameStrip_ = nullptr;
    TImage* previewImage_ = nullptr;
    shared::gui::TCGauge* progressGauge_ = nullptr;
};

} // namespace lister::gui
