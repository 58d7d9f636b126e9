#include "copier/gui/main_form.h"
#include "copier/gui/look_alike_dlg.h"

#include "copier/gui/about_dlg.h"
#include "copier/gui/copy_setting_dlg.h"
#include "copier/gui/refusal_text.h"
#include "shared/app_paths.h"
#include "shared/gui/cgauge.h"
#include "shared/gui/file_dialog_look.h"
#include "shared/gui/file_names.h"
#include "shared/gui/folder_list.h"
#include "shared/gui/screen_fit.h"
#include "shared/gui/status_bar.h"
#include "shared/gui/ui_language.h"
#include "shared/gui/window_look.h"
#include "shared/ini_file.h"
#include "shared/new_setup.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFrame>
#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QStandardPaths>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <vector>

#ifndef APP_DATA_DIR
#define APP_DATA_DIR "/usr/local/share"
#endif

namespace copier::gui {

using namespace shared::gui;

namespace {

const QColor kIndicatorOn(0xFF, 0xFF, 0x00); // yellow: red and green full

// The window's texts that are made outside its member functions.
QString WindowText(const char* source) {
    return QCoreApplication::translate("copier::gui::TMainForm", source);
}

QString CopyListFilter() {
    return WindowText(
        QT_TRANSLATE_NOOP("copier::gui::TMainForm", "ﾘｽﾄﾌｧｲﾙ(*.FLS);;全てのﾌｧｲﾙ(*.*)"));
}
constexpr int kOuterWidth = 630;
constexpr int kOuterHeight = 470;

// The file phase indicator's caption, also the list command's start button.
QString FilePhaseCaption(CopyPhase phase) {
    return phase == CopyPhase::ListingFiles
               ? WindowText(QT_TRANSLATE_NOOP("copier::gui::TMainForm", "ﾘｽﾄ作成"))
               : WindowText(QT_TRANSLATE_NOOP("copier::gui::TMainForm", "ﾌｧｲﾙのｺﾋﾟｰ"));
}

QLabel* MakeIndicator(const char* name, const QString& caption, QWidget* parent) {
    auto* indicator = new QLabel(caption, parent);
    indicator->setObjectName(QString::fromLatin1(name));
    indicator->setFrameStyle(QFrame::Panel | QFrame::Raised);
    indicator->setLineWidth(1);
    indicator->setAlignment(Qt::AlignCenter);
    indicator->setAutoFillBackground(true);
    indicator->setFixedHeight(20);
    return indicator;
}

// The status bar's word for a job that was stopped before it had handled every folder.
QString StoppedText() {
    return WindowText(QT_TRANSLATE_NOOP("copier::gui::TMainForm", "中止しました"));
}

} // namespace

TMainForm::TMainForm(Options options, QWidget* parent)
    : QMainWindow(parent), options_(std::move(options)), job_(*this, profile_) {
    setObjectName(QStringLiteral("MainForm"));
    InstallFontSubstitutes();
    BuildMenus();
    BuildControls();
    ReadStartState();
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

    auto* toolbar = new QFrame(central);
    toolbar->setObjectName(QStringLiteral("Panel1"));
    toolbar->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    toolbar->setFixedHeight(30);
    BuildToolbar(toolbar);
    column->addWidget(toolbar);

    // Main area: source pane, splitter, centre pane, splitter, destination pane.
    splitter_ = new QSplitter(Qt::Horizontal, central);
    splitter_->setObjectName(QStringLiteral("MainArea"));
    splitter_->setHandleWidth(3);
    splitter_->setChildrenCollapsible(false);
    splitter_->addWidget(BuildFolderPane(tr("ｺﾋﾟｰ元ﾌｫﾙﾀﾞ"), sourceDriveCombo_, sourceFolderList_,
                                         "DriveComboBox1", "DirectoryListBox1"));
    splitter_->addWidget(BuildCentrePane());
    splitter_->addWidget(BuildFolderPane(tr("ｺﾋﾟｰ先ﾌｫﾙﾀﾞ"), destDriveCombo_, destFolderList_,
                                         "DriveComboBox2", "DirectoryListBox2"));
    splitter_->setStretchFactor(0, 0);
    splitter_->setStretchFactor(1, 1);
    splitter_->setStretchFactor(2, 0);
    splitter_->setSizes({200, kOuterWidth - 406, 200});
    column->addWidget(splitter_, 1);

    statusBar_ = new TStatusBar(central);
    statusBar_->setObjectName(QStringLiteral("StatusBar1"));
    statusBar_->SetPanelWidths({320, 50});
    statusBar_->installEventFilter(this);
    column->addWidget(statusBar_);

    setCentralWidget(central);
}

void TMainForm::BuildToolbar(QWidget* strip) {
    // Five flat buttons, 64 x 22, at fixed places. The abort button shows the abort action
    // itself, so that it reads and works like the menu item and Ctrl+A.
    const struct {
        const char* name;
        QString text;
        int left;
        Handler handler;
        QAction* TMainForm::*action;
    } buttons[] = {
        {"SpeedButton1", tr("ﾘｽﾄ読込..."), 4, &TMainForm::N3Click, nullptr},
        {"SpeedButton2", tr("ｺﾋﾟｰ..."), 72, &TMainForm::C1Click, nullptr},
        {"SpeedButton5", tr("ﾁｪｯｸ"), 140, &TMainForm::K1Click, nullptr},
        {"SpeedButton3", QString(), 208, nullptr, &TMainForm::abortAction_},
        {"SpeedButton4", tr("終了"), 276, &TMainForm::CloseWindow, nullptr},
    };
    for (const auto& b : buttons) {
        auto* button = new QToolButton(strip);
        button->setObjectName(QString::fromLatin1(b.name));
        button->setAutoRaise(true);
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        button->setGeometry(b.left, 4, 64, 22);
        button->setFocusPolicy(Qt::NoFocus);
        if (b.action != nullptr) {
            button->setDefaultAction(this->*b.action);
            continue;
        }
        button->setText(b.text);
        connect(button, &QToolButton::clicked, this, [this, handler = b.handler] {
            commands_.Run([this, handler] { (this->*handler)(); });
        });
    }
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
    auto* heading = new QLabel(tr("進行状況ｲﾝｼﾞｹｰﾀ"), progressBox);
    heading->setObjectName(QStringLiteral("Label1"));
    progressColumn->addWidget(heading);
    collectIndicator_ = MakeIndicator("Panel3", tr("ﾌｫﾙﾀﾞの収集"), progressBox);
    progressColumn->addWidget(collectIndicator_);
    copyIndicator_ =
        MakeIndicator("Panel4", FilePhaseCaption(CopyPhase::CopyingFiles), progressBox);
    progressColumn->addWidget(copyIndicator_);
    folderGauge_ = new TCGauge(progressBox);
    folderGauge_->setObjectName(QStringLiteral("CGauge1"));
    folderGauge_->setFixedHeight(22);
    // Black on white inside a black frame.
    folderGauge_->SetForeColor(Qt::black);
    folderGauge_->SetBorderVisible(true);
    folderGauge_->SetMaxValue(0);
    progressColumn->addWidget(folderGauge_);
    progressColumn->addStretch(1);
    SetIndicator(collectIndicator_, false);
    SetIndicator(copyIndicator_, false);
    column->addWidget(progressBox);

    column->addWidget(BuildCounterBox(pane));
    column->addStretch(1);
    return pane;
}

QWidget* TMainForm::BuildCounterBox(QWidget* parent) {
    // Seven rows 16 pixels apart; captions at the left edge, values 64 and notes 124 pixels
    // from it. An eighth row below them counts the files that could not be copied, so that the
    // rows add up to the scanned count; the box grows downwards for it and nothing above moves.
    auto* counterBox = new QFrame(parent);
    counterBox->setObjectName(QStringLiteral("Panel6"));
    counterBox->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    counterBox->setFixedHeight(137);
    const struct {
        const char* captionName;
        QString caption;
        const char* valueName;
        const char* noteName;
        QString note;
    } rows[] = {
        {"Label2", tr("ｺﾋﾟｰﾘｽﾄ数"), "Label3", nullptr, {}},
        {"Label7", tr("ｽｷｬﾝ数"), "Label8", nullptr, {}},
        {"Label9", tr("ｺﾋﾟｰ数"), "Label10", nullptr, {}},
        {"Label12", tr("未ｺﾋﾟｰ数"), "Label13", "Label14", tr("非画像ﾃﾞｰﾀ")},
        {"Label15", tr("ｻｲｽﾞ外数"), "Label16", "Label19", tr("指定ｻｲｽﾞ外")},
        {"Label17", tr("ｴﾗｰｻｲｽﾞ"), "Label18", nullptr, {}},
        {"Label5", tr("ｽｷｯﾌﾟ数"), "Label6", "Label11", tr("同一ﾃﾞｰﾀ存在")},
        {"FailureCaption", tr("ｺﾋﾟｰ失敗"), "FailureCount", "FailureNote", tr("ｺﾋﾟｰﾘｽﾄ未登録")},
    };
    static_assert(std::size(rows) == std::tuple_size_v<decltype(counterLabels_)> + 1);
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
        if (i < counterLabels_.size())
            counterLabels_[i] = value;
        else
            failureCountLabel_ = value;
        if (rows[i].noteName != nullptr) {
            auto* note = new QLabel(rows[i].note, counterBox);
            note->setObjectName(QString::fromLatin1(rows[i].noteName));
            note->setGeometry(kLeft + 124, top, 90, 14);
        }
    }
    // With VerifyCopies, the copy count's note says how many copies were read back and found
    // whole; it shows from the first job that verifies.
    verifiedNote_ = new QLabel(counterBox);
    verifiedNote_->setObjectName(QStringLiteral("VerifiedNote"));
    verifiedNote_->setGeometry(kLeft + 124, kTop + 2 * kRowStep, 90, 14);
    verifiedNote_->hide();
    // The copy-list busy label is the first row's note.
    listBusyLabel_ = new QLabel(counterBox);
    listBusyLabel_->setObjectName(QStringLiteral("Label4"));
    QFont bold = WindowFont();
    bold.setBold(true);
    listBusyLabel_->setFont(bold);
    listBusyLabel_->setGeometry(kLeft + 124, kTop, 90, 14);
    listBusyLabel_->hide();
    return counterBox;
}

void TMainForm::BuildMenus() {
    QMenuBar* bar = menuBar();
    bar->setFont(WindowFont());
    // An item with no name is a separator. The abort item is kept as the abort action, which
    // the toolbar shows too, and it is the window's own as well, so Ctrl+A reaches it wherever
    // the focus is.
    struct Item {
        const char* name;
        QString text;
        QKeySequence shortcut;
        Handler handler;
        QAction* TMainForm::*keep;
    };
    const Item separator{nullptr, {}, {}, nullptr, nullptr};
    const struct {
        const char* name;
        QString title;
        std::vector<Item> items;
    } menus[] = {
        {"File1",
         tr("ﾌｧｲﾙ(&F)"),
         {{"N3", tr("ｺﾋﾟｰﾘｽﾄの読み込み..."), QKeySequence(Qt::CTRL | Qt::Key_O),
           &TMainForm::N3Click, nullptr},
          {"N2", tr("ｺﾋﾟｰ元ﾘｽﾄの作成..."), {}, &TMainForm::N2Click, nullptr},
          {"N4", tr("ｺﾋﾟｰﾘｽﾄの保存..."), {}, &TMainForm::N4Click, nullptr},
          separator,
          {"Exit1", tr("終了(&X)"), {}, &TMainForm::CloseWindow, nullptr}}},
        {"A1",
         tr("動作(&A)"),
         {{"C1", tr("ｺﾋﾟｰ(&C)..."), QKeySequence(Qt::CTRL | Qt::Key_C), &TMainForm::C1Click,
           nullptr},
          {"K1", tr("ｺﾋﾟｰ前のﾁｪｯｸ(&K)"), QKeySequence(Qt::CTRL | Qt::Key_K), &TMainForm::K1Click,
           nullptr},
          separator,
          {"ActionAbort", tr("中止"), QKeySequence(Qt::CTRL | Qt::Key_A), &TMainForm::AbortJob,
           &TMainForm::abortAction_}}},
        {"Help1",
         tr("ﾍﾙﾌﾟ(&H)"),
         {{"Help2", tr("ﾍﾙﾌﾟ(&H)..."), {}, &TMainForm::Help2Click, nullptr},
          separator,
          {"About1", tr("ﾊﾞｰｼﾞｮﾝ情報(&A)..."), {}, &TMainForm::About1Click, nullptr}}},
    };
    for (const auto& m : menus) {
        QMenu* menu = bar->addMenu(m.title);
        menu->setObjectName(QString::fromLatin1(m.name));
        for (const Item& item : m.items) {
            if (item.name == nullptr) {
                menu->addSeparator();
                continue;
            }
            QAction* action = menu->addAction(item.text);
            action->setObjectName(QString::fromLatin1(item.name));
            action->setShortcut(item.shortcut);
            connect(action, &QAction::triggered, this, [this, handler = item.handler] {
                commands_.Run([this, handler] { (this->*handler)(); });
            });
            if (item.keep != nullptr) {
                this->*item.keep = action;
                addAction(action);
            }
        }
    }
}

void TMainForm::ReadStartState() {
    // The INI file: the one the caller named, or the usual place.
    std::string iniPath = options_.iniPath;
    if (iniPath.empty())
        iniPath = shared::LocateIniFile(
            "mirvane", shared::ExecutableFolder(),
            ToPath(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)));
    profile_.SetFileName(iniPath);
    // A first start, with no INI anywhere, begins with a new setup's values.
    shared::WriteNewSetupIni(iniPath, kCopierSection, NewSetupEntries());
    // A UTF-16 settings file reads as empty and is never written (shared/ini_file.h): told once
    // the window is up, so that the user knows why no setting sticks.
    if (const std::string encoding = shared::UnsupportedIniEncodingOf(iniPath); !encoding.empty())
        QTimer::singleShot(0, this, [this, iniPath, encoding] {
            QMessageBox box(
                QMessageBox::Warning, windowTitle(),
                tr("設定ﾌｧｲﾙ %1 は%2で書かれているため、読み書きできません。")
                    .arg(QString::fromStdString(iniPath), QString::fromStdString(encoding)),
                QMessageBox::Ok, this);
            box.setObjectName(QStringLiteral("IniEncodingRefused"));
            box.exec();
        });
    helpPath_ = options_.helpPath.empty()
                    ? LocateHelpText("mirvane", shared::ExecutableFolder(), APP_DATA_DIR)
                    : options_.helpPath;

    // The settings record and both extension lists, then the stored folders: a folder that
    // cannot be opened empties its key.
    job_.LoadSettings();
    // Entries a killed job left are in the list now, but they are no list file: told apart.
    if (job_.RecoveredCount() > 0)
        ShowStatusText(0, tr("中断したｼﾞｮﾌﾞから%1件を復元しました").arg(job_.RecoveredCount()));
    SelectStoredFolder(sourceFolderList_, job_.Settings().CopyFromDir, "CopyFromDir");
    SelectStoredFolder(destFolderList_, job_.Settings().CopyToDir, "CopyToDir");
    // Coming back to the program re-reads both folder trees.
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
    profile_.SetSection(kCopierSection);
    profile_.SetEntry(key);
    profile_.SetText("");
}

void TMainForm::ApplicationActivated() {
    // Volumes mounted meanwhile show up in the drive selectors too.
    sourceDriveCombo_->ReadVolumes();
    destDriveCombo_->ReadVolumes();
    sourceFolderList_->Update();
    destFolderList_->Update();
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
    // Outer size 630 x 470, centred on the screen; on a screen too small for it (or at a large
    // scale) cut to the screen and kept wholly on it.
    const QSize frame = frameGeometry().size() - geometry().size();
    if (const QScreen* screen = this->screen()) {
        const QRect area = screen->availableGeometry();
        const QRect outer = FitOuterRect(QRect(area.left() + (area.width() - kOuterWidth) / 2,
                                               area.top() + (area.height() - kOuterHeight) / 2,
                                               kOuterWidth, kOuterHeight),
                                         {area});
        resize(outer.size() - frame);
        move(outer.topLeft());
    } else {
        resize(kOuterWidth - frame.width(), kOuterHeight - frame.height());
    }
}

void TMainForm::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    SplitStatusBar();
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == statusBar_ && event->type() == QEvent::Resize)
        SplitStatusBar();
    return QMainWindow::eventFilter(watched, event);
}

void TMainForm::SplitStatusBar() {
    if (statusBar_ == nullptr)
        return;
    const int width = statusBar_->width();
    statusBar_->SetPanelWidth(0, width / 2);
    statusBar_->SetPanelWidth(1, width - width / 2);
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

bool TMainForm::TakeHighlightedFolders() {
    for (TDirectoryListBox* list : {sourceFolderList_, destFolderList_}) {
        const std::string highlighted = list->HighlightedFolder();
        if (list->TakeHighlightedFolder())
            continue;
        QMessageBox box(QMessageBox::Warning, windowTitle(),
                        tr("ﾌｫﾙﾀﾞを開けませんでした。\n%1").arg(FromPath(highlighted)),
                        QMessageBox::Ok, this);
        box.setObjectName(QStringLiteral("FolderNotOpened"));
        box.exec();
        return false;
    }
    return true;
}

void TMainForm::C1Click() {
    if (Busy() || !TakeHighlightedFolders())
        return;
    // Entries recovered from a killed job's journal alone are not a loaded list: still asked.
    if (job_.NoCopyListInHand()) {
        QMessageBox question(QMessageBox::NoIcon, windowTitle(),
                             tr("ｺﾋﾟｰ済みﾌｧｲﾙﾘｽﾄが読み込まれていません。\n続けますか？"),
                             QMessageBox::Yes | QMessageBox::No, this);
        question.setObjectName(QStringLiteral("CopyQuestion"));
        if (question.exec() != QMessageBox::Yes)
            return;
    }
    int result = TFormCopySettingDlg::CancelResult;
    {
        TFormCopySettingDlg dialog(this, job_.Settings(), profile_);
        result = dialog.exec();
    }
    if (result != TFormCopySettingDlg::StartResult)
        return;
    RunJob(job_.Settings().ImageCopy ? JobKind::ImageJob : JobKind::OtherFilesJob, false);
}

void TMainForm::K1Click() {
    if (Busy() || !TakeHighlightedFolders())
        return;
    // The list in memory and the settings in force: the check asks nothing and changes nothing
    // (no copy, no list, no INI key), so it can be run as often as the user likes.
    QStringList newFiles;
    SourceCheckResult result;
    sourceOwnFilesLeft_ = 0;
    {
        CommandGuard::Job running(commands_, [this](bool locked) {
            sourceFolderList_->SetLocked(locked);
            destFolderList_->SetLocked(locked);
        });
        ShowStatusText(0, tr("ｺﾋﾟｰ前のﾁｪｯｸ中"));
        result = job_.RunSourceCheck(
            job_.Settings().ImageCopy ? JobKind::ImageJob : JobKind::OtherFilesJob,
            [&newFiles](const CheckedFile& file) {
                if (file.verdict == CheckedVerdict::New)
                    newFiles << FromPath(file.path);
            });
    }
    ShowStatusText(0, {});
    ShowStatusText(1, {});
    const SourceCheckCounts& c = result.counts;
    QString text =
        tr("新しいﾌｧｲﾙ: %1件\nｺﾋﾟｰ済み: %2件\n非画像ﾃﾞｰﾀ: %3件\nｻｲｽﾞ外: %4件\nｴﾗｰｻｲｽﾞ: %5件\n"
           "除外した拡張子: %6件\n読めなかったﾌｧｲﾙ: %7件")
            .arg(c.NewCount)
            .arg(c.KnownCount)
            .arg(c.NotCopiedCount)
            .arg(c.OutOfSizeCount)
            .arg(c.ErrorSizeCount)
            .arg(c.ExcludedCount)
            .arg(c.ReadErrorCount);
    if (result.outcome == CheckOutcome::Aborted)
        text += QLatin1Char('\n') + tr("中止しました。ここまでの結果です。");
    if (sourceOwnFilesLeft_ > 0)
        text += QLatin1Char('\n') + SourceOwnFilesText();

    QDialog dialog(this);
    dialog.setObjectName(QStringLiteral("CheckResult"));
    dialog.setWindowTitle(tr("ｺﾋﾟｰ前のﾁｪｯｸ"));
    auto* column = new QVBoxLayout(&dialog);
    auto* counts = new QLabel(text, &dialog);
    counts->setObjectName(QStringLiteral("CheckCounts"));
    column->addWidget(counts);
    auto* caption = new QLabel(tr("新しいﾌｧｲﾙ:"), &dialog);
    column->addWidget(caption);
    auto* list = new QPlainTextEdit(&dialog);
    list->setObjectName(QStringLiteral("NewFiles"));
    list->setReadOnly(true);
    list->setLineWrapMode(QPlainTextEdit::NoWrap);
    list->setPlainText(newFiles.join(QLatin1Char('\n')));
    column->addWidget(list, 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, &dialog);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    column->addWidget(buttons);
    dialog.resize(520, 360);
    dialog.exec();
}

void TMainForm::N2Click() {
    if (Busy() || !TakeHighlightedFolders())
        return;
    int result = TFormCopySettingDlg::CancelResult;
    {
        TFormCopySettingDlg dialog(this, job_.Settings(), profile_);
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
            sourceFolderList_->SetLocked(locked);
            destFolderList_->SetLocked(locked);
        });
        lookAlikes_.clear();
        lastJobResult_ = job_.RunCopyJob(kind, listOnly);
    }
    if (!lookAlikes_.empty()) {
        TFormLookAlikeDlg looks(this, lookAlikes_);
        looks.exec();
        lookAlikes_.clear();
    }
    if (sourceOwnFilesLeft_ > 0 && lastJobResult_.outcome != JobOutcome::Refused) {
        // Said last, where the user looks when a job has copied less than expected.
        ShowStatusText(0, SourceOwnFilesText());
        ShowStatusText(1, {});
        QMessageBox box(QMessageBox::Information, windowTitle(),
                        tr("ｺﾋﾟｰ元ﾌｫﾙﾀﾞに直接置かれたﾌｧｲﾙが%1件あり、見ていません。\n"
                           "ｺﾋﾟｰ元ﾌｫﾙﾀﾞの下のﾌｫﾙﾀﾞだけを収集します。\n%2")
                            .arg(sourceOwnFilesLeft_)
                            .arg(FromPath(sourceFolderList_->Directory())),
                        QMessageBox::Ok, this);
        box.setObjectName(QStringLiteral("SourceOwnFiles"));
        box.exec();
    }
    if (lastJobResult_.outcome == JobOutcome::Refused) {
        QMessageBox box(QMessageBox::Warning, windowTitle(), RefusalText(lastJobResult_.refusal),
                        QMessageBox::Ok, this);
        box.setObjectName(QStringLiteral("JobRefused"));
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
    QFileDialog* openDialog = OpenListDialog();
    if (openDialog->exec() != QDialog::Accepted || openDialog->selectedFiles().isEmpty())
        return;
    const std::string path = ToPath(openDialog->selectedFiles().front());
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
    QMessageBox box(QMessageBox::Warning, windowTitle(), tr("ｺﾋﾟｰﾘｽﾄを保存できませんでした。"),
                    QMessageBox::Ok, this);
    box.setObjectName(QStringLiteral("SaveFailure"));
    box.exec();
    return true;
}

void TMainForm::CloseWindow() {
    close();
}

void TMainForm::AbortJob() {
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

void TMainForm::SetIndicator(QLabel* indicator, bool highlighted) {
    QPalette colours = indicator->palette();
    colours.setColor(QPalette::Window,
                     highlighted ? kIndicatorOn : palette().color(QPalette::Button));
    indicator->setPalette(colours);
    indicator->repaint();
}

QLabel* TMainForm::PhaseIndicator(CopyPhase phase) const {
    return phase == CopyPhase::CollectingFolders ? collectIndicator_ : copyIndicator_;
}

void TMainForm::JobStarted(CopyPhase filePhase) {
    sourceOwnFilesLeft_ = 0;
    copyIndicator_->setText(FilePhaseCaption(filePhase));
    copyIndicator_->repaint();
    ShowFailureCount(0);
    shownCounters_.VerifiedCount = 0;
    verifiedNote_->setVisible(job_.Settings().VerifyCopies && filePhase == CopyPhase::CopyingFiles);
    ShowVerifiedCount(0);
}

void TMainForm::PhaseStarted(CopyPhase phase) {
    SetIndicator(PhaseIndicator(phase), true);
}

void TMainForm::PhaseEnded(CopyPhase phase) {
    SetIndicator(PhaseIndicator(phase), false);
    // The file phase ends the job's work however it ends. A job that took the abort request
    // ends as stopped, which the status bar says instead of the last file in hand; the counters
    // and the gauge already show where it stopped.
    if (phase != CopyPhase::CollectingFolders && job_.AbortRequested()) {
        ShowStatusText(0, StoppedText());
        ShowStatusText(1, {});
    }
}

// Status panel 0 shows the folder gathered or the source file in hand, panel 1 the path the
// file is being copied to.
void TMainForm::ShowStatusText(int panel, const QString& text) {
    if (panel >= statusBar_->PanelCount())
        return;
    statusBar_->SetPanelText(panel, text);
    statusBar_->repaint();
}

void TMainForm::SourceWalkStarted() {
    ShowStatusText(1, {});
}

void TMainForm::FolderGathered(const std::string& folder) {
    ShowStatusText(0, FromPath(folder));
}

QString TMainForm::SourceOwnFilesText() const {
    return tr("ｺﾋﾟｰ元ﾌｫﾙﾀﾞ直下のﾌｧｲﾙ%1件は対象外").arg(sourceOwnFilesLeft_);
}

void TMainForm::SourceOwnFilesLeft(int64_t count) {
    sourceOwnFilesLeft_ = count;
    ShowStatusText(0, SourceOwnFilesText());
}

void TMainForm::FileStarted(const std::string& source) {
    ShowStatusText(0, FromPath(source));
}

void TMainForm::FileTargetChosen(const std::string& target) {
    ShowStatusText(1, FromPath(target));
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
    if (!verifiedNote_->isHidden() && counters.VerifiedCount != shownCounters_.VerifiedCount) {
        shownCounters_.VerifiedCount = counters.VerifiedCount;
        ShowVerifiedCount(counters.VerifiedCount);
    }
}

void TMainForm::ShowVerifiedCount(int32_t count) {
    verifiedNote_->setText(tr("検証済 %1").arg(count));
    verifiedNote_->repaint();
}

void TMainForm::Progress(int32_t position, int32_t maximum) {
    folderGauge_->SetMaxValue(maximum);
    folderGauge_->SetProgress(position);
    folderGauge_->repaint();
}

void TMainForm::CopyListLinesNotEntries(const std::string&, std::size_t count) {
    // A damaged list is still read as the list always was, but never silently.
    QMessageBox box(QMessageBox::Warning, windowTitle(),
                    tr("%1行はｺﾋﾟｰﾘｽﾄの項目ではありません。").arg(count), QMessageBox::Ok, this);
    box.setObjectName(QStringLiteral("NotCopyListEntries"));
    box.exec();
}

void TMainForm::CopyListBusy(CopyListWork work) {
    // "読み込み中" in blue while a list loads, "保存中" in red while one is saved.
    if (work == CopyListWork::None) {
        listBusyLabel_->hide();
        if (QWidget* box = listBusyLabel_->parentWidget())
            box->repaint(listBusyLabel_->geometry());
        return;
    }
    const bool loading = work == CopyListWork::Loading;
    listBusyLabel_->setText(loading ? tr("読み込み中") : tr("保存中"));
    QPalette colours = listBusyLabel_->palette();
    colours.setColor(QPalette::WindowText, loading ? QColor(Qt::blue) : QColor(Qt::red));
    listBusyLabel_->setPalette(colours);
    listBusyLabel_->show();
    listBusyLabel_->repaint();
}

void TMainForm::ProcessPendingMessages() {
    QCoreApplication::processEvents();
}

std::string TMainForm::SourceFolder() {
    return sourceFolderList_->Directory();
}

std::string TMainForm::DestFolder() {
    return destFolderList_->Directory();
}

void TMainForm::DestFolderMade(const std::string&) {
    // The destination list shows the new folder at once.
    destFolderList_->Update();
    destFolderList_->repaint();
}

void TMainForm::AllocationFailed() {
    QMessageBox box(QMessageBox::Critical, windowTitle(), AllocationErrorText(), QMessageBox::Ok,
                    this);
    box.exec();
}

void TMainForm::SourceHintsIgnored(const std::string& path) {
    QMessageBox box(QMessageBox::Information, windowTitle(),
                    tr("ﾋﾝﾄﾌｧｲﾙが壊れているので使いません。全てのﾌｧｲﾙを読み、ﾋﾝﾄﾌｧｲﾙは作り直します。\n%1")
                        .arg(FromPath(path)),
                    QMessageBox::Ok, this);
    box.setObjectName(QStringLiteral("HintsIgnored"));
    box.exec();
}

void TMainForm::SourceHintsNotSaved(const std::string& path) {
    QMessageBox box(QMessageBox::Warning, windowTitle(),
                    tr("ﾋﾝﾄﾌｧｲﾙを保存できませんでした。次回は全てのﾌｧｲﾙを読みます。\n%1")
                        .arg(FromPath(path)),
                    QMessageBox::Ok, this);
    box.setObjectName(QStringLiteral("HintsNotSaved"));
    box.exec();
}

std::string TMainForm::AskSaveCopyListPath() {
    // "CopyList" at first; afterwards the list last saved, as the dialog remembers its file.
    QFileDialog* saveDialog = SaveListDialog();
    saveDialog->selectFile(lastSavedList_.isEmpty() ? QStringLiteral("CopyList") : lastSavedList_);
    if (saveDialog->exec() != QDialog::Accepted || saveDialog->selectedFiles().isEmpty())
        return {};
    lastSavedList_ = saveDialog->selectedFiles().front();
    return ToPath(lastSavedList_);
}

// The two file dialogs are made when first needed and then kept, so they remember their folder.
QFileDialog* TMainForm::OpenListDialog() {
    if (openListDialog_ == nullptr) {
        openListDialog_ = new QFileDialog(this, tr("ｺﾋﾟｰﾘｽﾄの読み込み"));
        openListDialog_->setObjectName(QStringLiteral("OpenDialog1"));
        openListDialog_->setAcceptMode(QFileDialog::AcceptOpen);
        openListDialog_->setFileMode(QFileDialog::ExistingFile);
        openListDialog_->setNameFilter(CopyListFilter());
        openListDialog_->setDefaultSuffix(QStringLiteral("FLS"));
        SetUpFileDialog(openListDialog_);
    }
    return openListDialog_;
}

QFileDialog* TMainForm::SaveListDialog() {
    if (saveListDialog_ == nullptr) {
        saveListDialog_ = new QFileDialog(this, tr("ｺﾋﾟｰﾘｽﾄの保存"));
        saveListDialog_->setObjectName(QStringLiteral("SaveDialog1"));
        saveListDialog_->setAcceptMode(QFileDialog::AcceptSave);
        saveListDialog_->setFileMode(QFileDialog::AnyFile);
        saveListDialog_->setNameFilter(CopyListFilter());
        saveListDialog_->setDefaultSuffix(QStringLiteral("FLS"));
        SetUpFileDialog(saveListDialog_);
    }
    return saveListDialog_;
}

void TMainForm::ShowFailureCount(int64_t count) {
    failureCountLabel_->setText(QString::number(count));
    failureCountLabel_->repaint();
}

void TMainForm::CopyFailures(const CopyFailureList& failures) {
    ShowFailureCount(failures.Count());
    if (failures.Empty())
        return;
    QString text = tr("ｺﾋﾟｰできなかったﾌｧｲﾙが%1件あります。\n"
                      "これらはｺﾋﾟｰﾘｽﾄに登録されていないので、次回のｺﾋﾟｰで再び対象になります。\n")
                       .arg(failures.Count());
    for (const CopyFailure& failure : failures.Named()) {
        const QString step = failure.step == FailureStep::Digest ? tr("読み込み")
                             : failure.step == FailureStep::ReadFolder ? tr("ﾌｫﾙﾀﾞの読み込み")
                             : failure.step == FailureStep::Changed ? tr("ｺﾋﾟｰ中に変更")
                             : failure.step == FailureStep::LinkOut ? tr("ｺﾋﾟｰ元の外へのﾘﾝｸ")
                             : failure.step == FailureStep::Verify ? tr("ｺﾋﾟｰの検証")
                                                                   : tr("ｺﾋﾟｰ");
        text += QStringLiteral("\n%1 (%2: %3)")
                    .arg(FromPath(failure.path), step, QString::fromUtf8(failure.reason));
    }
    const int64_t unnamed = failures.Count() - static_cast<int64_t>(failures.Named().size());
    if (unnamed > 0)
        text += tr("\nほか%1件").arg(unnamed);
    QMessageBox box(QMessageBox::Warning, windowTitle(), text, QMessageBox::Ok, this);
    box.setObjectName(QStringLiteral("CopyFailures"));
    box.exec();
}

} // namespace copier::gui
