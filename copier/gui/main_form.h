// TMainForm: Mirvane's main window. It owns the copy job with everything that lives for the run
// (settings, counters, copy list), lets the user pick the source and destination folders, starts
// jobs through the copy settings dialog, loads and saves the copy list, and shows the job's
// progress: it is the job's host, and every display change the job makes is repainted at once
// because the job runs on this window's thread.
//
// One job at a time: while a job, a list load or a list save runs, the commands that would start
// another one (copy, make list, load, save) are ignored. While a copy or list job runs, both
// folder lists also stay on the job's folders; a list load or save uses neither folder, so they
// stay free then. Closing the window meanwhile asks the job to stop at its next test point; the
// window closes once the job has written its settings and offered to save the copy list.
#pragma once

#include <QMainWindow>
#include <array>
#include <string>

#include "copier/core/copy_host.h"
#include "copier/core/copy_job.h"
#include "shared/gui/command_guard.h"
#include "shared/gui/forward.h"
#include "shared/profile.h"

class QAction;
class QFileDialog;
class QLabel;
class QSplitter;

namespace copier::gui {

class TMainForm : public QMainWindow, public CopyHost {
    Q_OBJECT
public:
    // Where the window keeps its files. Empty paths take the usual places (the INI beside the
    // program or in the user's config folder, the installed help text); tests give their own.
    struct Options {
        std::string iniPath;
        std::string helpPath;
    };

    explicit TMainForm(Options options = {}, QWidget* parent = nullptr);
    ~TMainForm() override;

    // The commands the tests drive, by the names of their menu items.
    void N3Click(); // load a copy list
    void N2Click(); // make the copy-source list
    void N4Click(); // save the copy list
    void C1Click(); // copy
    void K1Click(); // check before copying: what a copy would do, shown without doing it
    void Help2Click();
    void About1Click();

    CopyJob& Job() { return job_; }
    shared::TProfile& Profile() { return profile_; }
    // True while a job, a list load or a list save runs.
    bool Busy() const { return job_.Running() || commands_.Busy(); }
    // The outcome of the last job started from the window.
    const CopyJobResult& LastJobResult() const { return lastJobResult_; }

    // CopyHost: the job's reports shown in the progress box, the counter box, the status bar
    // and message boxes, each change repainted at once.
    void JobStarted(CopyPhase filePhase) override;
    void PhaseStarted(CopyPhase phase) override;
    void PhaseEnded(CopyPhase phase) override;
    void SourceWalkStarted() override;
    void FolderGathered(const std::string& folder) override;
    // Said in the status bar at once and again, with a message, when the job has ended.
    void SourceOwnFilesLeft(int64_t count) override;
    void FileStarted(const std::string& source) override;
    void FileTargetChosen(const std::string& target) override;
    void CountersChanged(const CopyCounters& counters) override;
    void Progress(int32_t position, int32_t maximum) override;
    void CopyListBusy(CopyListWork work) override;
    void CopyListLinesNotEntries(const std::string& path, std::size_t count) override;
    void ProcessPendingMessages() override;
    std::string SourceFolder() override;
    std::string DestFolder() override;
    void DestFolderMade(const std::string& folder) override;
    void AllocationFailed() override;
    // SourceHints: a damaged hint file (ignored, written anew) or one that could not be written;
    // each is told in a box, the job goes on.
    void SourceHintsIgnored(const std::string& path) override;
    void SourceHintsNotSaved(const std::string& path) override;
    std::string AskSaveCopyListPath() override;
    void CopyFailures(const CopyFailureList& failures) override;
    // Look-alikes are gathered and listed side by side when the job has ended.
    void LookAlikeFound(const LookAlikeReport& report) override { lookAlikes_.push_back(report); }

signals:
    // After a job started from the window has ended (its settings written, the save offered).
    void JobEnded();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    using Handler = void (TMainForm::*)();

    void BuildControls();
    void BuildToolbar(QWidget* strip);
    void BuildMenus();
    QWidget* BuildFolderPane(const QString& title, shared::gui::TDriveComboBox*& drive,
                             shared::gui::TDirectoryListBox*& list, const char* driveName,
                             const char* listName);
    QWidget* BuildCentrePane();
    QWidget* BuildCounterBox(QWidget* parent);
    void ReadStartState();
    void SelectStoredFolder(shared::gui::TDirectoryListBox* list, const std::string& folder,
                            const char* key);
    void ApplicationActivated();
    void PlaceOnScreen();
    void SplitStatusBar();
    void CloseWindow();
    void AbortJob();
    void RunJob(JobKind kind, bool listOnly);
    // A job works on the folders the user highlighted in the two folder lists: each list takes
    // its highlighted row as its current folder before the job's dialog opens, so both show
    // what the job will use. False, after saying so, when one of them cannot be opened.
    bool TakeHighlightedFolders();
    // True when the save failed (and the user was told).
    bool ReportSaveFailure(CopyListFileStatus status);
    void SetIndicator(QLabel* indicator, bool highlighted);
    // The phase's indicator: the collection one, or the file one for either file phase.
    QLabel* PhaseIndicator(CopyPhase phase) const;
    void ShowStatusText(int panel, const QString& text);
    void ShowFailureCount(int64_t count);
    void ShowVerifiedCount(int32_t count);
    QString SourceOwnFilesText() const;
    void EndOfBusyStep();
    QFileDialog* OpenListDialog();
    QFileDialog* SaveListDialog();

    Options options_;
    shared::TProfile profile_;
    CopyJob job_;
    std::string helpPath_;
    bool closePending_ = false;
    bool placed_ = false;
    CopyJobResult lastJobResult_;
    int64_t sourceOwnFilesLeft_ = 0; // of the job running or last run
    CopyCounters shownCounters_;     // the values the counter labels show
    // Runs the commands and marks the window busy while a job, a list load or a list save runs.
    shared::gui::CommandGuard commands_{this, [this] { AllocationFailed(); }};

    shared::gui::TDriveComboBox* sourceDriveCombo_ = nullptr;
    shared::gui::TDirectoryListBox* sourceFolderList_ = nullptr;
    shared::gui::TDriveComboBox* destDriveCombo_ = nullptr;
    shared::gui::TDirectoryListBox* destFolderList_ = nullptr;
    QLabel* collectIndicator_ = nullptr;
    QLabel* copyIndicator_ = nullptr;
    shared::gui::TCGauge* folderGauge_ = nullptr;
    QLabel* listBusyLabel_ = nullptr;
    std::array<QLabel*, 7> counterLabels_{};
    QLabel* failureCountLabel_ = nullptr;
    QLabel* verifiedNote_ = nullptr; // with VerifyCopies: the copies read back and found whole
    shared::gui::TStatusBar* statusBar_ = nullptr;
    QSplitter* splitter_ = nullptr;
    QAction* abortAction_ = nullptr;
    QFileDialog* openListDialog_ = nullptr;
    QFileDialog* saveListDialog_ = nullptr;
    QString lastSavedList_;
    std::vector<LookAlikeReport> lookAlikes_; // met by the job in hand
};

} // namespace copier::gui
