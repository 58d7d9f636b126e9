#include "copier/gui/main_form.h"

#include "copier/gui/about_dlg.h"
#include "copier/gui/copy_setting_dlg.h"
#include "shared/app_paths.h"
#include "shared/gui/cgauge.h"
#include "shared/gui/file_names.h"
#include "shared/gui/folder_list.h"
#include "shared/gui/status_bar.h"
#include "shared/gui/window_look.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFrame>
#include <QIcon>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QStandardPaths>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#ifndef APP_DATA_DIR
#define APP_DATA_DIR "/usr/local/share"
#endif

namespace copier::gui {

using namespace shared::gui;

namespace {

const QColor kIndicatorOn(0xFF, 0xFF, 0x00); // yellow: red and green full
const QString kCopyListFilter = QStringLiteral("ﾘｽﾄﾌｧｲﾙ(*.FLS);;全てのﾌｧｲﾙ(*.*)");
constexpr int kOuterWidth = 630;
constexpr int kOuterHeight = 470;

// The file phase indicator's caption, also the list command's start button.
QString FilePhaseCaption(CopyPhase phase) {
    return phase == CopyPhase::ListingFiles ? QStringLiteral("ﾘｽﾄ作成")
                                            : QStringLiteral("ﾌｧｲﾙのｺﾋﾟｰ");
}

QString AllocationErrorText() {
    return QStringLiteral("領域確保ｴﾗｰ");
}

// Why a job was not started, as the warning box says it.
QString RefusalText(RefusalReason reason) {
    switch (reason) {
    case RefusalReason::FilesInFolderBelowOne:
        return QStringLiteral("1ﾌｫﾙﾀﾞ内ﾌｧｲﾙｺﾋﾟｰ数は1以上を指定してください。");
    case RefusalReason::RenumberDigitOutOfRange:
        return QStringLiteral("数値名桁数は-255から255の間で指定してください。");
    case RefusalReason::OutOfMemory:
        return AllocationErrorText();
    case RefusalReason::FilesInUse:
        return QStringLiteral(
            "他のｺﾋﾟｰ動作が設定ﾌｧｲﾙかｺﾋﾟｰﾘｽﾄを使用中です。終了してから実行してください。");
    case RefusalReason::None:
        break;
    }
    return {};
}

QLabel* MakeIndicator(const char* name, const QString& caption, QWidget* parent) {
    auto* panel = new QLabel(caption, parent);
    panel->setObjectName(QString::fromLatin1(name));
    panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    panel->setLineWidth(1);
    panel->setAlignment(Qt::AlignCenter);
    panel->setAutoFillBackground(true);
    panel->setFixedHeight(20);
    return panel;
}

} // namespace

TMainForm::TMainForm(Options options, QWidget* parent)
    : QMainWindow(parent), options_(std::move(options)), job_(*this, profile1_) {
    setObjectName(QStringLiteral("MainForm"));
    InstallFontSubstitutes();
    BuildControls();
    BuildMenus();
    FormCreate();
}

TMainForm::~TMainForm() = default;

void TMainForm::BuildControls() {
    setWindowTitle(QStringLiteral("Mirvane"));
    setWindowIcon(QIcon(QStringLiteral(":/mirvane/mirvane.png")));
    setFont(WindowFont());
    // The outer size is 630 x 470; the frame is added by the window system, so the first show
    // corrects the inner size once the frame is known.
    resize(kOuterWidth, kOuterHeight);

    auto* central = new QWidget(this);
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // Toolbar strip: four flat buttons, 64 x 22, at fixed places.
    auto* panel1 = new QFrame(central);
    panel1->setObjectName(QStringLiteral("Panel1"));
    panel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    panel1->setFixedHeight(30);
    column->addWidget(panel1);

    actionAbort_ = new QAction(QStringLiteral("中止"), this);
    actionAbort_->setObjectName(QStringLiteral("ActionAbort"));
    actionAbort_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_A));
    actionAbort_->setShortcutContext(Qt::WindowShortcut);
    connect(actionAbort_, &QAction::triggered, this, [this] { ActionAbortExecute(); });
    addAction(actionAbort_);

    const struct {
        const char* name;
        QString caption;
        int left;
    } buttons[] = {{"SpeedButton1", QStringLiteral("ﾘｽﾄ読込..."), 4},
                   {"SpeedButton2", QStringLiteral("ｺﾋﾟｰ..."), 72},
                   {"SpeedButton3", QString(), 140},
                   {"SpeedButton4", QStringLiteral("終了"), 208}};
    for (const auto& b : buttons) {
        auto* button = new QToolButton(panel1);
        button->setObjectName(QString::fromLatin1(b.name));
        button->setAutoRaise(true);
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        button->setGeometry(b.left, 4, 64, 22);
        button->setFocusPolicy(Qt::NoFocus);
        if (b.caption.isEmpty())
            button->setDefaultAction(actionAbort_);
        else
            button->setText(b.caption);
        if (b.left == 4)
            connect(button, &QToolButton::clicked, this,
                    [this] { RunCommand([this] { N3Click(); }); });
        else if (b.left == 72)
            connect(button, &QToolButton::clicked, this,
                    [this] { RunCommand([this] { C1Click(); }); });
        else if (b.left == 208)
            connect(button, &QToolButton::clicked, this, [this] { Exit1Click(); });
    }

    // Main area: source pane, splitter, centre pane, splitter, destination pane.
    splitter_ = new QSplitter(Qt::Horizontal, central);
    splitter_->setObjectName(QStringLiteral("MainArea"));
    splitter_->setHandleWidth(3);
    splitter_->setChildrenCollapsible(false);
    splitter_->addWidget(BuildFolderPane(QStringLiteral("ｺﾋﾟｰ元ﾌｫﾙﾀﾞ"), driveComboBox1_,
                                         directoryListBox1_, "DriveComboBox1",
                                         "DirectoryListBox1"));
    splitter_->addWidget(BuildCentrePane());
    splitter_->addWidget(BuildFolderPane(QStringLiteral("ｺﾋﾟｰ先ﾌｫﾙﾀﾞ"), driveComboBox2_,
                                         directoryListBox2_, "DriveComboBox2",
                                         "DirectoryListBox2"));
    splitter_->setStretchFactor(0, 0);
    splitter_->setStretchFactor(1, 1);
    splitter_->setStretchFactor(2, 0);
    splitter_->setSizes({200, kOuterWidth - 406, 200});
    column->addWidget(splitter_, 1);

    statusBar1_ = new TStatusBar(central);
    statusBar1_->setObjectName(QStringLiteral("StatusBar1"));
    statusBar1_->SetPanelWidths({320, 50});
    statusBar1_->installEventFilter(this);
    column->addWidget(statusBar1_);

    setCentralWidget(central);
}

QWidget* TMainForm::BuildFolderPane(const QString& title, TDriveComboBox*& drive,
                                    TDirectoryListBox*& list, const char* driveName,
                                    const char* listName) {
    auto* pane = new QWidget;
    pane->setMinimumWidth(40);
    auto* column = new QVBoxLayout(pane);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* strip = new QLabel(title, pane);
    strip->setFrameStyle(QFrame::Panel | QFrame::Raised);
    strip->setAlignment(Qt::AlignCenter);
    strip->setFixedHeight(20);
    column->addWidget(strip);

    drive = new TDriveComboBox(pane);
    drive->setObjectName(QString::fromLatin1(driveName));
    column->addWidget(drive);

    list = new TDirectoryListBox(pane);
    list->setObjectName(QString::fromLatin1(listName));
    column->addWidget(list, 1);
    drive->SetDirList(list);
    return pane;
}

QWidget* TMainForm::BuildCentrePane() {
    auto* pane = new QWidget;
    pane->setMinimumWidth(60);
    auto* column = new QVBoxLayout(pane);
    column->setContentsMargins(2, 2, 2, 2);
    column->setSpacing(2);

    // Progress box: heading, the two phase indicators and the gauge.
    auto* progressBox = new QFrame(pane);
    progressBox->setObjectName(QStringLiteral("Panel5"));
    progressBox->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    progressBox->setFixedHeight(109);
    auto* progressColumn = new QVBoxLayout(progressBox);
    progressColumn->setContentsMargins(8, 6, 8, 8);
    progressColumn->setSpacing(5);
    auto* heading = new QLabel(QStringLiteral("進行状況ｲﾝｼﾞｹｰﾀ"), progressBox);
    heading->setObjectName(QStringLiteral("Label1"));
    progressColumn->addWidget(heading);
    panel3_ = MakeIndicator("Panel3", QStringLiteral("ﾌｫﾙﾀﾞの収集"), progressBox);
    progressColumn->addWidget(panel3_);
    panel4_ = MakeIndicator("Panel4", FilePhaseCaption(CopyPhase::CopyingFiles), progressBox);
    progressColumn->addWidget(panel4_);
    cGauge1_ = new TCGauge(progressBox);
    cGauge1_->setObjectName(QStringLiteral("CGauge1"));
    cGauge1_->setFixedHeight(22);
    // Black on white inside a black frame.
    cGauge1_->SetForeColor(Qt::black);
    cGauge1_->SetBorderVisible(true);
    cGauge1_->SetMaxValue(0);
    progressColumn->addWidget(cGauge1_);
    progressColumn->addStretch(1);
    SetIndicator(panel3_, false);
    SetIndicator(panel4_, false);
    column->addWidget(progressBox);

    // Counter box: seven rows 16 pixels apart; captions at the left edge, values 64 and notes
    // 124 pixels from it.
    auto* counterBox = new QFrame(pane);
    counterBox->setObjectName(QStringLiteral("Panel6"));
    counterBox->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    counterBox->setFixedHeight(121);
    const struct {
        const char* captionName;
        QString caption;
        const char* valueName;
        const char* noteName;
        QString note;
    } rows[] = {
        {"Label2", QStringLiteral("ｺﾋﾟｰﾘｽﾄ数"), "Label3", nullptr, {}},
        {"Label7", QStringLiteral("ｽｷｬﾝ数"), "Label8", nullptr, {}},
        {"Label9", QStringLiteral("ｺﾋﾟｰ数"), "Label10", nullptr, {}},
        {"Label12", QStringLiteral("未ｺﾋﾟｰ数"), "Label13", "Label14", QStringLiteral("非画像ﾃﾞｰﾀ")},
        {"Label15", QStringLiteral("ｻｲｽﾞ外数"), "Label16", "Label19", QStringLiteral("指定ｻｲｽﾞ外")},
        {"Label17", QStringLiteral("ｴﾗｰｻｲｽﾞ"), "Label18", nullptr, {}},
        {"Label5", QStringLiteral("ｽｷｯﾌﾟ数"), "Label6", "Label11", QStringLiteral("同一ﾃﾞｰﾀ存在")},
    };
    constexpr int kLeft = 8;
    constexpr int kTop = 6;
    constexpr int kRowStep = 16;
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const int top = kTop + static_cast<int>(i) * kRowStep;
        auto* caption = new QLabel(rows[i].caption, counterBox);
        caption->setObjectName(QString::fromLatin1(rows[i].captionName));
        caption->setGeometry(kLeft, top, 60, 14);
        auto* value = new QLabel(QStringLiteral("0"), counterBox);
        value->setObjectName(QString::fromLatin1(rows[i].valueName));
        value->setGeometry(kLeft + 64, top, 58, 14);
        counterLabels_[i] = value;
        if (rows[i].noteName != nullptr) {
            auto* note = new QLabel(rows[i].note, counterBox);
            note->setObjectName(QString::fromLatin1(rows[i].noteName));
            note->setGeometry(kLeft + 124, top, 90, 14);
        }
    }
    // The busy label is the first row's note.
    label4_ = new QLabel(counterBox);
    label4_->setObjectName(QStringLiteral("Label4"));
    QFont bold = WindowFont();
    bold.setBold(true);
    label4_->setFont(bold);
    label4_->setGeometry(kLeft + 124, kTop, 90, 14);
    label4_->hide();
    column->addWidget(counterBox);
    column->addStretch(1);
    return pane;
}

void TMainForm::BuildMenus() {
    QMenuBar* bar = menuBar();
    bar->setFont(WindowFont());
    auto addItem = [this](QMenu* menu, const char* name, const QString& text,
                          const QKeySequence& shortcut, auto handler) {
        QAction* action = menu->addAction(text);
        action->setObjectName(QString::fromLatin1(name));
        action->setShortcut(shortcut);
        connect(action, &QAction::triggered, this, [this, handler] { RunCommand(handler); });
        return action;
    };

    QMenu* fileMenu = bar->addMenu(QStringLiteral("ﾌｧｲﾙ(&F)"));
    fileMenu->setObjectName(QStringLiteral("File1"));
    addItem(fileMenu, "N3", QStringLiteral("ｺﾋﾟｰﾘｽﾄの読み込み..."),
            QKeySequence(Qt::CTRL | Qt::Key_O), [this] { N3Click(); });
    addItem(fileMenu, "N2", QStringLiteral("ｺﾋﾟｰ元ﾘｽﾄの作成..."), QKeySequence(),
            [this] { N2Click(); });
    addItem(fileMenu, "N4", QStringLiteral("ｺﾋﾟｰﾘｽﾄの保存..."), QKeySequence(),
            [this] { N4Click(); });
    fileMenu->addSeparator();
    addItem(fileMenu, "Exit1", QStringLiteral("終了(&X)"), QKeySequence(),
            [this] { Exit1Click(); });

    QMenu* actionMenu = bar->addMenu(QStringLiteral("動作(&A)"));
    actionMenu->setObjectName(QStringLiteral("A1"));
    addItem(actionMenu, "C1", QStringLiteral("ｺﾋﾟｰ(&C)..."), QKeySequence(Qt::CTRL | Qt::Key_C),
            [this] { C1Click(); });
    actionMenu->addSeparator();
    actionMenu->addAction(actionAbort_);

    QMenu* helpMenu = bar->addMenu(QStringLiteral("ﾍﾙﾌﾟ(&H)"));
    helpMenu->setObjectName(QStringLiteral("Help1"));
    addItem(helpMenu, "Help2", QStringLiteral("ﾍﾙﾌﾟ(&H)..."), QKeySequence(),
            [this] { Help2Click(); });
    helpMenu->addSeparator();
    addItem(helpMenu, "About1", QStringLiteral("ﾊﾞｰｼﾞｮﾝ情報(&A)..."), QKeySequence(),
            [this] { About1Click(); });
}

template <typename Command> void TMainForm::RunCommand(Command command) {
    commands_.Run(command);
}

void TMainForm::FormCreate() {
    // 1. The INI file.
    std::string iniPath = options_.iniPath;
    if (iniPath.empty())
        iniPath = shared::LocateIniFile(
            "mirvane", shared::ExecutableFolder(),
            ToPath(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)));
    profile1_.SetFileName(iniPath);
    helpPath_ = options_.helpPath.empty()
                    ? shared::LocateHelpFile("mirvane", shared::ExecutableFolder(), APP_DATA_DIR)
                    : options_.helpPath;

    // 2 and 4. The settings record and both extension lists.
    job_.LoadSettings();
    // 3. The stored folders; a folder that cannot be opened empties its key.
    SelectStoredFolder(directoryListBox1_, job_.Settings().CopyFromDir, "CopyFromDir");
    SelectStoredFolder(directoryListBox2_, job_.Settings().CopyToDir, "CopyToDir");
    // 5. The counters.
    for (QLabel* label : counterLabels_)
        label->setText(QStringLiteral("0"));
    // 6 and 7: the job starts with its abort flag clear and its copy list's buckets made.
    // 8. Coming back to the program re-reads both folder trees.
    connect(qApp, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState state) {
                if (state == Qt::ApplicationActive)
                    ApplicationActivated();
            });
}

void TMainForm::SelectStoredFolder(TDirectoryListBox* list, const std::string& folder,
                                   const char* key) {
    if (folder.empty() || list->SetDirectory(folder))
        return;
    profile1_.SetSection(kCopierSection);
    profile1_.SetEntry(key);
    profile1_.SetText("");
}

void TMainForm::ApplicationActivated() {
    // Volumes mounted meanwhile show up in the drive selectors too.
    driveComboBox1_->ReadVolumes();
    driveComboBox2_->ReadVolumes();
    directoryListBox1_->Update();
    directoryListBox2_->Update();
}

void TMainForm::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (placed_)
        return;
    placed_ = true;
    PlaceOnScreen();
    // Window managers report the frame only once the window is mapped: place it again then,
    // unless the user has already resized it.
    QTimer::singleShot(250, this, [this, shownSize = size()] {
        if (size() == shownSize && frameGeometry().size() != QSize(kOuterWidth, kOuterHeight))
            PlaceOnScreen();
    });
}

void TMainForm::PlaceOnScreen() {
    // Outer size 630 x 470, centred on the screen.
    const QSize frame = frameGeometry().size() - geometry().size();
    resize(kOuterWidth - frame.width(), kOuterHeight - frame.height());
    if (const QScreen* screen = this->screen()) {
        const QRect area = screen->availableGeometry();
        move(area.left() + (area.width() - kOuterWidth) / 2,
             area.top() + (area.height() - kOuterHeight) / 2);
    }
}

void TMainForm::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    FormResize();
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == statusBar1_ && event->type() == QEvent::Resize)
        FormResize();
    return QMainWindow::eventFilter(watched, event);
}

void TMainForm::FormResize() {
    if (statusBar1_ == nullptr)
        return;
    const int width = statusBar1_->width();
    statusBar1_->SetPanelWidth(0, width / 2);
    statusBar1_->SetPanelWidth(1, width - width / 2);
}

void TMainForm::closeEvent(QCloseEvent* event) {
    if (Busy()) {
        // The job stops at its next test point, writes its settings and offers to save the
        // copy list; the window closes after that.
        closePending_ = true;
        job_.RequestAbort();
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}

void TMainForm::EndOfBusyStep() {
    if (closePending_ && !Busy()) {
        closePending_ = false;
        close();
    }
}

void TMainForm::C1Click() {
    if (Busy())
        return;
    if (job_.Counters().CopyListCount == 0) {
        QMessageBox question(
            QMessageBox::NoIcon, windowTitle(),
            QStringLiteral("ｺﾋﾟｰ済みﾌｧｲﾙﾘｽﾄが読み込まれていません。\n続けますか？"),
            QMessageBox::Yes | QMessageBox::No, this);
        question.setObjectName(QStringLiteral("CopyQuestion"));
        if (question.exec() != QMessageBox::Yes)
            return;
    }
    int result = TFormCopySettingDlg::CancelResult;
    {
        TFormCopySettingDlg dialog(this, job_.Settings(), profile1_);
        result = dialog.exec();
    }
    if (result != TFormCopySettingDlg::StartResult)
        return;
    RunJob(job_.Settings().ImageCopy ? JobKind::ImageJob : JobKind::OtherFilesJob, false);
}

void TMainForm::N2Click() {
    if (Busy())
        return;
    int result = TFormCopySettingDlg::CancelResult;
    {
        TFormCopySettingDlg dialog(this, job_.Settings(), profile1_);
        dialog.StartButton()->setText(FilePhaseCaption(CopyPhase::ListingFiles));
        result = dialog.exec();
    }
    if (result != TFormCopySettingDlg::StartResult)
        return;
    RunJob(JobKind::ImageJob, true);
}

void TMainForm::RunJob(JobKind kind, bool listOnly) {
    {
        // Both folder lists stay on the job's folders until it has ended, however it ends.
        CommandGuard::Job running(commands_, [this](bool locked) {
            directoryListBox1_->SetLocked(locked);
            directoryListBox2_->SetLocked(locked);
        });
        lastJobResult_ = job_.RunCopyJob(kind, listOnly);
    }
    if (lastJobResult_.outcome == JobOutcome::Refused) {
        QMessageBox box(QMessageBox::Warning, windowTitle(), RefusalText(lastJobResult_.refusal),
                        QMessageBox::Ok, this);
        box.exec();
    } else if (lastJobResult_.saveOffered && !lastJobResult_.savedPath.empty() &&
               ReportSaveFailure(lastJobResult_.saveStatus)) {
        // The list is still only in memory: the window stays open so it can be saved elsewhere.
        closePending_ = false;
    }
    emit JobEnded();
    EndOfBusyStep();
}

void TMainForm::N3Click() {
    if (Busy())
        return;
    QFileDialog* openDialog1 = OpenDialog1();
    if (openDialog1->exec() != QDialog::Accepted || openDialog1->selectedFiles().isEmpty())
        return;
    const std::string path = ToPath(openDialog1->selectedFiles().front());
    {
        CommandGuard::Job loading(commands_);
        job_.LoadCopyList(path); // a file that cannot be opened changes nothing and shows nothing
    }
    EndOfBusyStep();
}

void TMainForm::N4Click() {
    if (Busy())
        return;
    const std::string path = AskSaveCopyListPath();
    if (path.empty())
        return;
    const CopyListFileStatus status = [&] {
        CommandGuard::Job saving(commands_);
        return job_.SaveCopyList(path);
    }();
    if (ReportSaveFailure(status))
        closePending_ = false; // the window stays open so the list can be saved elsewhere
    EndOfBusyStep();
}

bool TMainForm::ReportSaveFailure(CopyListFileStatus status) {
    // The copy list is the only record of what was copied: a save that did not happen is told,
    // so that the user can choose another place instead of believing it saved.
    if (status != CopyListFileStatus::CannotOpen && status != CopyListFileStatus::WriteFailed)
        return false;
    QMessageBox box(QMessageBox::Warning, windowTitle(),
                    QStringLiteral("ｺﾋﾟｰﾘｽﾄを保存できませんでした。"), QMessageBox::Ok, this);
    box.setObjectName(QStringLiteral("SaveFailure"));
    box.exec();
    return true;
}

void TMainForm::Exit1Click() {
    close();
}

void TMainForm::ActionAbortExecute() {
    job_.RequestAbort();
}

void TMainForm::Help2Click() {
    // The outcome is not looked at: a missing help text simply opens nothing.
    QDesktopServices::openUrl(QUrl::fromLocalFile(FromPath(helpPath_)));
}

void TMainForm::About1Click() {
    TFormAboutDlg about(this);
    about.exec();
}

// ---- the job's host ----

void TMainForm::SetIndicator(QLabel* panel, bool highlighted) {
    QPalette colours = panel->palette();
    colours.setColor(QPalette::Window,
                     highlighted ? kIndicatorOn : palette().color(QPalette::Button));
    panel->setPalette(colours);
    panel->repaint();
}

QLabel* TMainForm::PhaseIndicator(CopyPhase phase) const {
    return phase == CopyPhase::CollectingFolders ? panel3_ : panel4_;
}

void TMainForm::JobStarted(CopyPhase filePhase) {
    panel4_->setText(FilePhaseCaption(filePhase));
    panel4_->repaint();
}

void TMainForm::PhaseStarted(CopyPhase phase) {
    SetIndicator(PhaseIndicator(phase), true);
}

void TMainForm::PhaseEnded(CopyPhase phase) {
    SetIndicator(PhaseIndicator(phase), false);
}

// Status panel 0 shows the folder gathered or the source file in hand, panel 1 the path the
// file is being copied to.
void TMainForm::ShowStatusText(int panel, const std::string& text) {
    if (panel >= statusBar1_->PanelCount())
        return;
    statusBar1_->SetPanelText(panel, FromPath(text));
    statusBar1_->repaint();
}

void TMainForm::SourceWalkStarted() {
    ShowStatusText(1, {});
}

void TMainForm::FolderGathered(const std::string& folder) {
    ShowStatusText(0, folder);
}

void TMainForm::FileStarted(const std::string& source) {
    ShowStatusText(0, source);
}

void TMainForm::FileTargetChosen(const std::string& target) {
    ShowStatusText(1, target);
}

void TMainForm::CountersChanged(const CopyCounters& counters) {
    for (const CounterInfo& counter : ShownCounters()) {
        const int32_t value = counters.*(counter.field);
        if (value == shownCounters_.*(counter.field))
            continue;
        shownCounters_.*(counter.field) = value;
        QLabel* label = counterLabels_.at(static_cast<std::size_t>(counter.id));
        label->setText(QString::number(value));
        label->repaint();
    }
}

void TMainForm::Progress(int32_t position, int32_t maximum) {
    cGauge1_->SetMaxValue(maximum);
    cGauge1_->SetProgress(position);
    cGauge1_->repaint();
}

void TMainForm::CopyListBusy(CopyListWork work) {
    // Label4: "読み込み中" in blue while a list loads, "保存中" in red while one is saved.
    if (work == CopyListWork::None) {
        label4_->hide();
        if (QWidget* box = label4_->parentWidget())
            box->repaint(label4_->geometry());
        return;
    }
    const bool loading = work == CopyListWork::Loading;
    label4_->setText(loading ? QStringLiteral("読み込み中") : QStringLiteral("保存中"));
    QPalette colours = label4_->palette();
    colours.setColor(QPalette::WindowText, loading ? QColor(Qt::blue) : QColor(Qt::red));
    label4_->setPalette(colours);
    label4_->show();
    label4_->repaint();
}

void TMainForm::ProcessPendingMessages() {
    QCoreApplication::processEvents();
}

std::string TMainForm::SourceFolder() {
    return directoryListBox1_->Directory();
}

std::string TMainForm::DestFolder() {
    return directoryListBox2_->Directory();
}

void TMainForm::DestFolderMade(const std::string&) {
    // The destination list shows the new folder at once.
    directoryListBox2_->Update();
    directoryListBox2_->repaint();
}

void TMainForm::AllocationFailed() {
    QMessageBox box(QMessageBox::Critical, windowTitle(), AllocationErrorText(), QMessageBox::Ok,
                    this);
    box.exec();
}

std::string TMainForm::AskSaveCopyListPath() {
    // "CopyList" at first; afterwards the list last saved, as the dialog remembers its file.
    QFileDialog* saveDialog1 = SaveDialog1();
    saveDialog1->selectFile(lastSavedList_.isEmpty() ? QStringLiteral("CopyList") : lastSavedList_);
    if (saveDialog1->exec() != QDialog::Accepted || saveDialog1->selectedFiles().isEmpty())
        return {};
    lastSavedList_ = saveDialog1->selectedFiles().front();
    return ToPath(lastSavedList_);
}

// The two file dialogs are made when first needed and then kept, so they remember their folder.
QFileDialog* TMainForm::OpenDialog1() {
    if (openDialog1_ == nullptr) {
        openDialog1_ = new QFileDialog(this, QStringLiteral("ｺﾋﾟｰﾘｽﾄの読み込み"));
        openDialog1_->setObjectName(QStringLiteral("OpenDialog1"));
        openDialog1_->setAcceptMode(QFileDialog::AcceptOpen);
        openDialog1_->setFileMode(QFileDialog::ExistingFile);
        openDialog1_->setNameFilter(kCopyListFilter);
        openDialog1_->setDefaultSuffix(QStringLiteral("FLS"));
    }
    return openDialog1_;
}

QFileDialog* TMainForm::SaveDialog1() {
    if (saveDialog1_ == nullptr) {
        saveDialog1_ = new QFileDialog(this, QStringLiteral("ｺﾋﾟｰﾘｽﾄの保存"));
        saveDialog1_->setObjectName(QStringLiteral("SaveDialog1"));
        saveDialog1_->setAcceptMode(QFileDialog::AcceptSave);
        saveDialog1_->setFileMode(QFileDialog::AnyFile);
        saveDialog1_->setNameFilter(kCopyListFilter);
        saveDialog1_->setDefaultSuffix(QStringLiteral("FLS"));
    }
    return saveDialog1_;
}

void TMainForm::CopyFailures(const CopyFailureList& failures) {
    if (failures.Empty())
        return;
    QString text =
        QStringLiteral("ｺﾋﾟｰできなかったﾌｧｲﾙが%1件あります。\n"
                       "これらはｺﾋﾟｰﾘｽﾄに登録されていないので、次回のｺﾋﾟｰで再び対象になります。\n")
            .arg(failures.Count());
    for (const CopyFailure& failure : failures.Named()) {
        const QString step = failure.step == FailureStep::Digest ? QStringLiteral("読み込み")
                                                                 : QStringLiteral("ｺﾋﾟｰ");
        text += QStringLiteral("\n%1 (%2: %3)")
                    .arg(FromPath(failure.path), step, QString::fromUtf8(failure.reason));
    }
    const int64_t unnamed = failures.Count() - static_cast<int64_t>(failures.Named().size());
    if (unnamed > 0)
        text += QStringLiteral("\nほか%1件").arg(unnamed);
    QMessageBox box(QMessageBox::Warning, windowTitle(), text, QMessageBox::Ok, this);
    box.setObjectName(QStringLiteral("CopyFailures"));
    box.exec();
}

} // namespace copier::gui
