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
class QFrame;
class QLabel;
class QMenu;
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
    // The desktop's default action on a file; false when no program takes it.
    std::function<bool(const QUrl&)> openUrl;
};

class TMainForm : public QMainWindow, public ListHost {
    Q_OBJECT
public:
    explicit TMainForm(MainFormSetup setup = {}, QWidget* parent = nullptr);
    ~TMainForm() override;

    // Handlers of the menus, the toolbar and the window.
    void FormCreate();
    void FormClose();
    void File1Click();
    void N1Click();
    void A1Click();
    void B1Click();
    void Exit1Click();
    void Help1Click();
    void Help2Click();
    void About1Click();

    // The drop start: the first dropped path becomes the current folder (a file gives the folder
    // holding it) and a job starts there with the stored settings. Ignored while a job runs.
    void DropStart(const std::vector<std::string>& paths);

    // Runs a job on the current folder with ListSettings. A start that arrives while a job runs
    // (through the message pump, from the create command or a drop) is ignored.
    void StartJob();
    bool JobRunning() const { return job_->Running(); }

    ListSettings& Settings() { return ListSettings_; }
    shared::TProfile& Profile1() { return Profile1_; }
    const std::string& ProgramFolder() const { return ProgramFolder_; }
    const std::string& HelpFileName() const { return HelpFileName_; }

    // ListHost: the job's reports shown on this window, each repainted at once since the job
    // runs on the window thread. A run enables the abort button and menu item; the image being
    // listed fills the status bar (name, width, height, file size with thousands separators) and
    // the strip above the preview (its name in lower case); the reduced image just drawn is the
    // preview; progress is the gauge; the current folder is the folder list's; a notice is a
    // message box in front of the window.
    void RunStarted() override;
    void RunFinished() override;
    void ImageListed(const ListedImage& image) override;
    void PreviewChanged(const RgbImage& image) override;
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
    void BuildMenus();
    void LayOutFolderPane();
    void ApplyOuterSize();
    void BringToFront();
    void ShowError(const QString& text);
    // Runs a command: an error escaping it is shown in an error box and the window carries on.
    void Guarded(const std::function<void()>& command);

    MainFormSetup setup_;
    ListSettings ListSettings_;
    shared::TProfile Profile1_;
    std::string ProgramFolder_;
    std::string HelpFileName_;
    std::unique_ptr<ListJob> job_;
    QSize outerSize_{630, 460};
    QSize appliedFrame_;
    bool placeFixed_ = false;
    bool closeAfterJob_ = false;
    // An allocation failure is shown like any other error, with its own text.
    shared::gui::CommandGuard commands_{this};

    QMenu* File1 = nullptr;
    QAction* N1 = nullptr;
    QAction* A1 = nullptr;
    QAction* N3 = nullptr;
    QAction* B1 = nullptr;
    QAction* N2 = nullptr;
    QAction* Exit1 = nullptr;
    QMenu* Help1 = nullptr;
    QAction* Help2 = nullptr;
    QAction* N4 = nullptr;
    QAction* About1 = nullptr;

    shared::gui::TStatusBar* StatusBar1 = nullptr;
    QFrame* PMainBase = nullptr;
    QFrame* PActionTopBase = nullptr;
    QToolButton* SpeedButton2 = nullptr;
    QToolButton* SpeedButton3 = nullptr;
    QToolButton* SpeedButton4 = nullptr;
    QToolButton* SpeedButton1 = nullptr;
    QFrame* PFileBase = nullptr;
    QSplitter* Splitter1 = nullptr;
    QWidget* PDirectoryBase = nullptr;
    shared::gui::TDriveComboBox* DriveComboBox1 = nullptr;
    shared::gui::TDirectoryListBox* DirectoryListBox1 = nullptr;
    QFrame* PImageRightBase = nullptr;
    QLabel* Panel1 = nullptr;
    QFrame* Panel3 = nullptr;
    TImage* Image1 = nullptr;
    QFrame* Panel2 = nullptr;
    shared::gui::TCGauge* CGauge1 = nullptr;
};

} // namespace lister::gui
