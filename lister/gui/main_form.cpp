#include "lister/gui/main_form.h"

#include "lister/gui/about_form.h"
#include "lister/gui/desktop_opener.h"
#include "lister/gui/picture_view.h"
#include "lister/gui/setting_form.h"
#include "lister/gui/sharp_preview.h"
#include "shared/app_paths.h"
#include "shared/ascii_case.h"
#include "shared/folder_listing.h"
#include "shared/gui/cgauge.h"
#include "shared/gui/file_names.h"
#include "shared/gui/folder_list.h"
#include "shared/gui/screen_fit.h"
#include "shared/gui/status_bar.h"
#include "shared/gui/ui_language.h"
#include "shared/gui/window_look.h"
#include "shared/new_setup.h"
#include "shared/number_text.h"
#include "shared/path_text.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPointer>
#include <QShortcut>
#include <QSplitter>
#include <QStandardPaths>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <memory>
#include <sys/stat.h>

#ifndef APP_DATA_DIR
#define APP_DATA_DIR "/usr/local/share"
#endif

namespace lister::gui {

using namespace shared::gui;

namespace {

constexpr char kProgramName[] = "ondrel";

// The message box text of a notice of the list job.
QString NoticeText(const ListNotice& notice) {
    const QString path = FromPath(notice.path);
    auto text = [](const char* source) {
        return QCoreApplication::translate("lister::gui::TMainForm", source);
    };
    switch (notice.kind) {
    case ListNoticeKind::TooFewLevels:
        return text(QT_TRANSLATE_NOOP("lister::gui::TMainForm", "ﾊﾟｽの階層が少な過ぎます."));
    case ListNoticeKind::TooFewLevelsWithReducedImages:
        return text(QT_TRANSLATE_NOOP("lister::gui::TMainForm",
                                      "ﾊﾟｽの階層が少な過ぎます.\n2階層以上深く設定して下さい."));
    case ListNoticeKind::ContinuousRunEnded:
        return text(QT_TRANSLATE_NOOP(
                        "lister::gui::TMainForm",
                        "5桁数値ﾊﾟｽが見つかりませんでした.\n%1\n連続作成を終了します."))
            .arg(path);
    case ListNoticeKind::ReducedImageNotSaved:
        switch (notice.reason) {
        case NotWrittenReason::Link:
            return text(QT_TRANSLATE_NOOP(
                            "lister::gui::TMainForm",
                            "縮小画像の場所にｼﾝﾎﾞﾘｯｸﾘﾝｸがあるため作成しませんでした.\n%1"))
                .arg(path);
        case NotWrittenReason::NotOurs:
            return text(
                       QT_TRANSLATE_NOOP("lister::gui::TMainForm",
                                         "縮小画像ではないﾌｧｲﾙがあるため置き換えませんでした.\n%1"))
                .arg(path);
        case NotWrittenReason::SourceUnusable:
            return text(QT_TRANSLATE_NOOP(
                            "lister::gui::TMainForm",
                            "元の画像を読めないため縮小画像を作成できませんでした.\n%1"))
                .arg(path);
        case NotWrittenReason::SizeUnusable:
            return text(QT_TRANSLATE_NOOP("lister::gui::TMainForm",
                                          "縮小画像が大き過ぎるため作成できませんでした.\n%1"))
                .arg(path);
        case NotWrittenReason::WriteFailed:
        case NotWrittenReason::NameRefused:
        case NotWrittenReason::NamesListedImage:
            break;
        }
        return text(QT_TRANSLATE_NOOP("lister::gui::TMainForm", "保存に失敗しました.\n%1"))
            .arg(path);
    case ListNoticeKind::PageNotSaved:
        switch (notice.reason) {
        case NotWrittenReason::Link:
            return text(QT_TRANSLATE_NOOP("lister::gui::TMainForm",
                                          "ﾘｽﾄの場所にｼﾝﾎﾞﾘｯｸﾘﾝｸがあるため保存しませんでした.\n%1"))
                .arg(path);
        case NotWrittenReason::NotOurs:
            return text(QT_TRANSLATE_NOOP("lister::gui::TMainForm",
                                          "HTML以外のﾌｧｲﾙがあるためﾘｽﾄを保存しませんでした.\n%1"))
                .arg(path);
        case NotWrittenReason::NameRefused:
            return text(QT_TRANSLATE_NOOP(
                            "lister::gui::TMainForm",
                            "HTMLﾘｽﾄ名が空かﾌｫﾙﾀﾞ区切りを含むためﾘｽﾄを保存しませんでした.\n%1"))
                .arg(path);
        case NotWrittenReason::NamesListedImage:
            return text(QT_TRANSLATE_NOOP(
                            "lister::gui::TMainForm",
                            "HTMLﾘｽﾄ名がﾘｽﾄ内の画像と同じ名前のため保存しませんでした.\n%1"))
                .arg(path);
        case NotWrittenReason::WriteFailed:
        case NotWrittenReason::SourceUnusable:
        case NotWrittenReason::SizeUnusable:
            break;
        }
        return text(QT_TRANSLATE_NOOP("lister::gui::TMainForm", "ﾘｽﾄを保存できませんでした.\n%1"))
            .arg(path);
    case ListNoticeKind::ReducedImagesOverSources:
        return text(QT_TRANSLATE_NOOP("lister::gui::TMainForm",
                                      "縮小画像が元の画像に上書きされるため作成できません.\n%1\n"
                                      "1階層以上深いﾌｫﾙﾀﾞを指定して下さい."))
            .arg(path);
    case ListNoticeKind::PageFileNotOurs:
        return text(QT_TRANSLATE_NOOP("lister::gui::TMainForm",
                                      "Ondrelが作成したﾌｧｲﾙではないため上書きしませんでした.\n%1\n"
                                      "ﾍﾟｰｼﾞには同じ内容を直接書き込みました."))
            .arg(path);
    case ListNoticeKind::MaxPixelUnusable:
        return text(QT_TRANSLATE_NOOP("lister::gui::TMainForm",
                                      "表示/縮小画像最大ﾋﾟｸｾﾙ数 %1 では縮小画像を作成できません.\n"
                                      "%2 から %3 までの値を指定して下さい."))
            .arg(notice.number)
            .arg(kSmallestReducedLimit)
            .arg(kLargestReducedLimit);
    case ListNoticeKind::ContinuousRunMetListedFolder:
        return text(
                   QT_TRANSLATE_NOOP("lister::gui::TMainForm",
                                     "5桁数値ﾊﾟｽは作成済みのﾌｫﾙﾀﾞです.\n%1\n連続作成を終了します."))
            .arg(path);
    }
    return path;
}

// Told in the end-of-job box rather than at once: every page not written, and every reduced
// image not written for another reason than a failed save (which is told at once, as it always
// was).
bool ToldAtTheEnd(const ListNotice& notice) {
    return notice.kind == ListNoticeKind::PageNotSaved ||
           (notice.kind == ListNoticeKind::ReducedImageNotSaved &&
            notice.reason != NotWrittenReason::WriteFailed);
}

QFrame* MakePanel(QWidget* parent, const char* name, int shadow) {
    auto* panel = new QFrame(parent);
    panel->setObjectName(QString::fromLatin1(name));
    panel->setFrameStyle(QFrame::Panel | shadow);
    panel->setLineWidth(shadow == QFrame::Plain ? 0 : 1);
    return panel;
}

} // namespace

TMainForm::TMainForm(MainFormSetup setup, QWidget* parent)
    : QMainWindow(parent), setup_(std::move(setup)) {
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(QStringLiteral("Ondrel"));
    setWindowIcon(QIcon(QStringLiteral(":/ondrel/ondrel.png")));
    setFont(PixelFont(kPGothic, 12));
    if (!setup_.openUrl) {
        setup_.openUrl = [this](const QUrl& file, std::function<void(bool)> answered) {
            DesktopOpenRequest request;
            request.file = file.toLocalFile();
            request.workingFolder = FromPath(programFolder_);
            OpenWithDesktop(request, this, std::move(answered));
        };
    }
    BuildControls();
    BuildMenus();
    job_ = std::make_unique<ListJob>(*this, profile_);
    StartUp();

    // Folders made or removed while the program runs show when the window comes to the front
    // again, and at once on F5.
    connect(qApp, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState state) {
                if (state == Qt::ApplicationActive)
                    RereadFolders();
            });
    auto* reread = new QShortcut(QKeySequence(Qt::Key_F5), this);
    connect(reread, &QShortcut::activated, this,
            [this] { commands_.Run([this] { RereadFolders(); }); });
}

TMainForm::~TMainForm() = default;

void TMainForm::BuildControls() {
    auto* client = new QWidget(this);
    auto* clientLayout = new QVBoxLayout(client);
    clientLayout->setContentsMargins(0, 0, 0, 0);
    clientLayout->setSpacing(0);
    setCentralWidget(client);

    QFrame* mainPanel = MakePanel(client, "PMainBase", QFrame::Plain);
    statusBar_ = new TStatusBar(client);
    statusBar_->setObjectName(QStringLiteral("StatusBar1"));
    statusBar_->SetPanelWidths({180, 50, 50, 70, 50});
    clientLayout->addWidget(mainPanel, 1);
    clientLayout->addWidget(statusBar_);

    auto* mainLayout = new QVBoxLayout(mainPanel);
    mainLayout->setContentsMargins(0, 0, 0, 0);
    mainLayout->setSpacing(0);
    QFrame* toolbar = MakePanel(mainPanel, "PActionTopBase", QFrame::Sunken);
    toolbar->setFixedHeight(30);
    BuildToolbar(toolbar);
    QFrame* filePanel = MakePanel(mainPanel, "PFileBase", QFrame::Plain);
    mainLayout->addWidget(toolbar);
    mainLayout->addWidget(filePanel, 1);

    auto* fileLayout = new QHBoxLayout(filePanel);
    fileLayout->setContentsMargins(0, 0, 0, 0);
    fileLayout->setSpacing(0);
    splitter_ = new QSplitter(Qt::Horizontal, filePanel);
    splitter_->setObjectName(QStringLiteral("Splitter1"));
    splitter_->setHandleWidth(3);
    splitter_->setOpaqueResize(true);
    splitter_->setChildrenCollapsible(false);
    fileLayout->addWidget(splitter_);

    folderPane_ = new QWidget(splitter_);
    folderPane_->setObjectName(QStringLiteral("PDirectoryBase"));
    folderPane_->setMinimumWidth(8);
    driveSelector_ = new TDriveComboBox(folderPane_);
    driveSelector_->setObjectName(QStringLiteral("DriveComboBox1"));
    driveSelector_->setFont(PixelFont(kPGothic, 13));
    folderList_ = new TDirectoryListBox(folderPane_);
    folderList_->setObjectName(QStringLiteral("DirectoryListBox1"));
    driveSelector_->SetDirList(folderList_);
    folderPane_->installEventFilter(this);

    QFrame* imagePane = MakePanel(splitter_, "PImageRightBase", QFrame::Sunken);
    auto* imageLayout = new QVBoxLayout(imagePane);
    imageLayout->setContentsMargins(1, 1, 1, 1);
    imageLayout->setSpacing(0);
    imageNameStrip_ = new QLabel(imagePane);
    imageNameStrip_->setObjectName(QStringLiteral("Panel1"));
    imageNameStrip_->setFixedHeight(25);
    imageNameStrip_->setAlignment(Qt::AlignCenter);
    imageNameStrip_->setFont(PixelFont(kMincho, 19, true));
    imageNameStrip_->setAutoFillBackground(true);
    QPalette stripColours = imageNameStrip_->palette();
    stripColours.setColor(QPalette::Window, QColor(0, 128, 128));
    stripColours.setColor(QPalette::WindowText, Qt::white);
    imageNameStrip_->setPalette(stripColours);
    QFrame* lineUnderStrip = MakePanel(imagePane, "Panel3", QFrame::Raised);
    lineUnderStrip->setFixedHeight(2);
    previewImage_ = new TImage(imagePane);
    previewImage_->setObjectName(QStringLiteral("Image1"));
    QFrame* lineOverGauge = MakePanel(imagePane, "Panel2", QFrame::Raised);
    lineOverGauge->setFixedHeight(2);
    progressGauge_ = new TCGauge(imagePane);
    progressGauge_->setObjectName(QStringLiteral("CGauge1"));
    progressGauge_->setFixedHeight(20);
    progressGauge_->SetForeColor(Qt::blue);
    imageLayout->addWidget(imageNameStrip_);
    imageLayout->addWidget(lineUnderStrip);
    imageLayout->addWidget(previewImage_, 1);
    imageLayout->addWidget(lineOverGauge);
    imageLayout->addWidget(progressGauge_);

    splitter_->addWidget(folderPane_);
    splitter_->addWidget(imagePane);
    splitter_->setStretchFactor(0, 0);
    splitter_->setStretchFactor(1, 1);
}

void TMainForm::BuildToolbar(QWidget* toolbar) {
    struct Button {
        const char* name;
        const char* text;
        const char* hint;
        int left;
        int width;
        void (TMainForm::*command)();
    };
    const Button buttons[] = {
        {"SpeedButton2", QT_TR_NOOP("作成..."), QT_TR_NOOP("[Ctrl]+[M]でも作成"), 4, 60,
         &TMainForm::ShowCreateDialog},
        {"SpeedButton3", QT_TR_NOOP("ﾘｽﾄ表示"), QT_TR_NOOP("[Ctrl]+[V]でも表示"), 68, 70,
         &TMainForm::ShowListPage},
        {"SpeedButton4", QT_TR_NOOP("中止"), QT_TR_NOOP("[Ctrl]+[A]でも中止"), 144, 60,
         &TMainForm::Abort},
        {"SpeedButton1", QT_TR_NOOP("終了"), QT_TR_NOOP("[Alt]+[F4]でも終了"), 208, 60,
         &TMainForm::Exit},
    };
    for (const Button& row : buttons) {
        auto* button = new QToolButton(toolbar);
        button->setObjectName(QString::fromLatin1(row.name));
        button->setText(tr(row.text));
        button->setToolTip(tr(row.hint));
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        button->setFocusPolicy(Qt::NoFocus);
        button->setGeometry(row.left, 4, row.width, 22);
        connect(button, &QToolButton::clicked, this, [this, command = row.command] {
            commands_.Run([=, this] { (this->*command)(); });
        });
        if (row.command == &TMainForm::Abort)
            abortButton_ = button;
    }
    abortButton_->setEnabled(false); // until a job runs
}

void TMainForm::BuildMenus() {
    struct Menu {
        const char* name;
        const char* title;
        void (TMainForm::*opening)();
    };
    const Menu menus[] = {{"File1", QT_TR_NOOP("ﾌｧｲﾙ(&F)"), &TMainForm::FileMenuOpening},
                          {"Help1", QT_TR_NOOP("ﾍﾙﾌﾟ(&H)"), &TMainForm::HelpMenuOpening}};
    struct Item {
        int menu; // index into menus
        const char* name;
        const char* text; // nullptr: a separator
        QKeyCombination shortcut;
        void (TMainForm::*command)();
    };
    const QKeyCombination none;
    const Item items[] = {
        {0, "N1", QT_TR_NOOP("作成(&M)..."), Qt::CTRL | Qt::Key_M, &TMainForm::ShowCreateDialog},
        {0, "A1", QT_TR_NOOP("中止(&A)"), Qt::CTRL | Qt::Key_A, &TMainForm::Abort},
        {0, "N3", nullptr, none, nullptr},
        {0, "B1", QT_TR_NOOP("ﾘｽﾄ表示(&H)"), Qt::CTRL | Qt::Key_V, &TMainForm::ShowListPage},
        {0, "N2", nullptr, none, nullptr},
        {0, "Exit1", QT_TR_NOOP("終了(&X)"), none, &TMainForm::Exit},
        {1, "Help2", QT_TR_NOOP("ﾍﾙﾌﾟ(&H)..."), none, &TMainForm::ShowHelp},
        {1, "N4", nullptr, none, nullptr},
        {1, "About1", QT_TR_NOOP("ﾊﾞｰｼﾞｮﾝ情報(&A)..."), none, &TMainForm::ShowAbout},
    };

    std::vector<QMenu*> made;
    for (const Menu& row : menus) {
        QMenu* menu = menuBar()->addMenu(tr(row.title));
        menu->setObjectName(QString::fromLatin1(row.name));
        connect(menu, &QMenu::aboutToShow, this, row.opening);
        made.push_back(menu);
    }
    for (const Item& row : items) {
        QMenu* menu = made[static_cast<std::size_t>(row.menu)];
        QAction* item = row.text == nullptr ? menu->addSeparator() : menu->addAction(tr(row.text));
        item->setObjectName(QString::fromLatin1(row.name));
        if (row.command == nullptr)
            continue;
        if (row.shortcut != none)
            item->setShortcut(QKeySequence(row.shortcut));
        connect(item, &QAction::triggered, this, [this, command = row.command] {
            commands_.Run([=, this] { (this->*command)(); });
        });
        if (row.command == &TMainForm::Abort)
            abortItem_ = item;
        else if (row.command == &TMainForm::ShowHelp)
            helpItem_ = item;
    }
    abortItem_->setEnabled(false); // until a job runs
}

void TMainForm::LayOutFolderPane() {
    // The drive selector and the folder list keep their design margins as the pane changes size.
    const int width = folderPane_->width();
    const int height = folderPane_->height();
    driveSelector_->setGeometry(2, 4, std::max(0, width - 4), 20);
    folderList_->setGeometry(2, 27, std::max(0, width - 4), std::max(0, height - 28));
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == folderPane_ && event->type() == QEvent::Resize)
        LayOutFolderPane();
    return QMainWindow::eventFilter(watched, event);
}

void TMainForm::StartUp() {
    // The files beside the program, or where the desktop keeps them.
    programFolder_ =
        setup_.programFolder.empty() ? shared::ExecutableFolder() : setup_.programFolder;
    std::string iniFile = setup_.iniFile;
    if (iniFile.empty()) {
        const std::string configFolder =
            ToPath(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
        iniFile = shared::LocateIniFile(kProgramName, programFolder_,
                                        configFolder.empty() ? shared::DefaultConfigFolder()
                                                             : configFolder);
    }
    // A first start, with no INI anywhere, begins with a new setup's values.
    shared::WriteNewSetupIni(iniFile, kParametersSection, NewSetupEntries());
    profile_.SetFileName(iniFile);
    profile_.SetSection(kParametersSection);
    helpFile_ = setup_.helpFile.empty() ? LocateHelpText(kProgramName, programFolder_, APP_DATA_DIR)
                                        : setup_.helpFile;

    settings_ = LoadListSettings(profile_);

    // The window's place and the folder pane's width.
    // A stored place off every screen (a screen gone, a smaller one, a larger scale) is moved
    // to where the whole window shows; one on a screen is kept as it was.
    const WindowPlace place = LoadWindowPlace(profile_);
    const QRect outer = FitOuterRect(
        QRect(place.WindowLeft, place.WindowTop, place.WindowWidth, place.WindowHeight),
        ScreenAreas());
    outerSize_ = outer.size();
    move(outer.topLeft());
    ApplyOuterSize();
    const int32_t paneWidth = place.SplitterPosition;
    splitter_->setSizes({paneWidth, std::max(0, outerSize_.width() - paneWidth - 3)});

    // The folder list at the stored run folder, else where the process started. A run folder
    // that has gone is forgotten.
    if (!setup_.startFolder.empty())
        folderList_->SetDirectory(setup_.startFolder);
    const std::string runDir = ReadRunDir(profile_);
    if (!runDir.empty() && !folderList_->SetDirectory(runDir))
        RecordRunDir(profile_, "");

    setAcceptDrops(true);
}

void TMainForm::ApplyOuterSize() {
    // The stored size is the outer size; the frame's share is known once the window is shown.
    appliedFrame_ = frameGeometry().size() - geometry().size();
    resize(std::max(1, outerSize_.width() - appliedFrame_.width()),
           std::max(1, outerSize_.height() - appliedFrame_.height()));
}

void TMainForm::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (placeFixed_)
        return;
    placeFixed_ = true;
    const int paneWidth = splitter_->sizes().value(0);
    ApplyOuterSize();
    splitter_->setSizes({paneWidth, std::max(0, width() - paneWidth - 3)});
    // A window manager reports the frame it adds some moments after the window appears. Until
    // it has (or for a second at most) the client size is corrected once the frame is known, so
    // the outer size written at close is the one read at start and does not grow from run to run.
    auto* watch = new QTimer(this);
    auto tries = std::make_shared<int>(0);
    connect(watch, &QTimer::timeout, this, [this, watch, tries] {
        const QSize frame = frameGeometry().size() - geometry().size();
        if (frame != appliedFrame_ && !isMaximized() && !isMinimized()) {
            const int pane = splitter_->sizes().value(0);
            ApplyOuterSize();
            splitter_->setSizes({pane, std::max(0, width() - pane - 3)});
        }
        if (!frame.isEmpty() || ++*tries >= 20) {
            watch->stop();
            watch->deleteLater();
        }
    });
    watch->start(50);
}

void TMainForm::StorePlace() {
    if (windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen))
        return;
    const QRect outer = frameGeometry();
    WindowPlace place;
    place.WindowLeft = outer.left();
    place.WindowTop = outer.top();
    place.WindowHeight = outer.height();
    place.WindowWidth = outer.width();
    place.SplitterPosition = folderPane_->width();
    StoreWindowPlace(profile_, place);
}

void TMainForm::closeEvent(QCloseEvent* event) {
    if (job_->Running()) {
        // The job runs inside a handler further down this thread's stack: ask it to stop at its
        // next test point and close once it has saved its page and returned.
        closeAfterJob_ = true;
        job_->RequestAbort();
        event->ignore();
        return;
    }
    StorePlace();
    event->accept();
}

void TMainForm::FileMenuOpening() {
    abortItem_->setEnabled(abortButton_->isEnabled());
}

void TMainForm::HelpMenuOpening() {
    helpItem_->setEnabled(shared::PathExists(helpFile_));
}

bool TMainForm::TakeHighlightedFolder() {
    const std::string highlighted = folderList_->HighlightedFolder();
    if (folderList_->TakeHighlightedFolder())
        return true;
    ShowError(tr("ﾌｫﾙﾀﾞを開けませんでした.\n%1").arg(FromPath(highlighted)));
    return false;
}

void TMainForm::ShowCreateDialog() {
    // The job will use the folder the user highlighted; the list shows it as current while the
    // dialog is open.
    if (!job_->Running() && !TakeHighlightedFolder())
        return;
    TSettingForm dialog(settings_, profile_, this);
    if (dialog.exec() == TSettingForm::Start)
        StartJob();
}

void TMainForm::Abort() {
    job_->RequestAbort();
}

std::string TMainForm::ListPagePath(const ListSettings& settings) {
    // With reduced images the page of the reduced images lies one folder up.
    std::string folder = folderList_->Directory();
    if (settings.MakeSmallImage)
        folder = shared::WithoutLastComponent(folder);
    return shared::JoinPath(folder, settings.HTMLListName);
}

void TMainForm::ShowListPage() {
    if (!job_->Running() && !TakeHighlightedFolder())
        return;
    const std::string page = ListPagePath(settings_);
    const QString name = FromPath(settings_.HTMLListName);
    if (!shared::PathExists(page)) {
        BringToFront();
        QMessageBox::information(this, windowTitle(),
                                 tr("指定されたファイルが見つかりませんでした。\n%1").arg(name));
        return;
    }
    OpenOnDesktop(page, name);
}

void TMainForm::ShowHelp() {
    OpenOnDesktop(helpFile_, FromPath(shared::LastComponent(helpFile_)));
}

void TMainForm::OpenOnDesktop(const std::string& path, const QString& name) {
    // The answer may come after this command has returned; by then the window may be gone.
    setup_.openUrl(QUrl::fromLocalFile(FromPath(path)),
                   [window = QPointer<TMainForm>(this), name](bool opened) {
                       if (opened || window == nullptr)
                           return;
                       window->commands_.Run([&] {
                           window->BringToFront();
                           QMessageBox::information(window, window->windowTitle(),
                                                    tr("%1 は関連付けられていません.").arg(name));
                       });
                   });
}

void TMainForm::Exit() {
    close();
}

void TMainForm::ShowAbout() {
    TAboutForm about(this);
    about.exec();
}

void TMainForm::StartJob() {
    if (job_->Running() || !TakeHighlightedFolder())
        return;
    job_->Settings() = settings_;
    const ListRunResult result = [this] {
        // The folder pane is locked while the job runs: the job reads the current folder for
        // each of its passes, so a folder chosen meanwhile would get the second page of the
        // first. The list stays where the job put it when it is read again meanwhile.
        CommandGuard::Job running(commands_, [this](bool locked) {
            folderPane_->setEnabled(!locked);
            folderList_->SetLocked(locked);
        });
        return job_->RunListJob();
    }();
    if (result == ListRunResult::FolderNotOpened && !closeAfterJob_)
        ShowError(tr("ﾌｫﾙﾀﾞを開けませんでした.\n%1").arg(FromPath(CurrentFolder())));
    // What was not written is told once per job: the first of each kind and reason, with how
    // many more there were.
    QStringList told;
    for (const RunFailures::Group& group : job_->LastRunFailures().groups) {
        if (!ToldAtTheEnd(group.first))
            continue;
        QString text = NoticeText(group.first);
        if (group.count > 1)
            text += tr("\n他 %1 件").arg(group.count - 1);
        told << text;
    }
    if (!told.isEmpty()) {
        BringToFront();
        ShowError(told.join(QStringLiteral("\n\n")));
    } else {
        ShowRunEnd(result);
    }
    if (closeAfterJob_) {
        closeAfterJob_ = false;
        close();
    }
}

void TMainForm::ShowRunEnd(ListRunResult result) {
    // A run with reduced images leaves its last reduced image in the preview, and a continuous
    // run ends with a message; a single-folder run without reduced images would otherwise end
    // with the last image's data standing as if it were still at work. The first panel names
    // the page written, the others, which told the size of the image named there, are emptied.
    const ListSettings& used = job_->Settings();
    if (used.ContinueMaked || used.MakeSmallImage)
        return;
    QString word;
    if (result == ListRunResult::Completed)
        word = tr("作成終了");
    else if (result == ListRunResult::Aborted)
        word = tr("作成中止");
    else
        return;
    const QString page = FromPath(ListPagePath(used));
    // The path is shortened at its start to fit the panel, keeping the folder's own name and the
    // page's; the tooltip has it whole.
    const QString lead = word + QLatin1Char(' ');
    const QFontMetrics metrics = statusBar_->fontMetrics();
    const int room = statusBar_->ShownPanelWidth(0) - 6 - metrics.horizontalAdvance(lead);
    statusBar_->SetPanelText(0, lead + metrics.elidedText(page, Qt::ElideLeft, room));
    for (int panel = 1; panel <= 3; ++panel)
        statusBar_->SetPanelText(panel, QString());
    statusBar_->setToolTip(lead + page);
}

void TMainForm::DropStart(const std::vector<std::string>& paths) {
    if (paths.empty() || job_->Running())
        return;
    BringToFront();
    std::string folder = paths.front();
    struct stat st {};
    if (stat(folder.c_str(), &st) == 0 && !S_ISDIR(st.st_mode))
        folder = shared::WithoutLastComponent(folder);
    if (folder.empty())
        folder.push_back('/');
    if (!folderList_->SetDirectory(folder)) {
        ShowError(tr("ﾌｫﾙﾀﾞを開けませんでした.\n%1").arg(FromPath(paths.front())));
        return;
    }
    StartJob();
}

void TMainForm::RereadFolders() {
    driveSelector_->ReadVolumes();
    folderList_->Update();
}

void TMainForm::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasUrls() && event->mimeData()->urls().value(0).isLocalFile())
        event->acceptProposedAction();
}

void TMainForm::dropEvent(QDropEvent* event) {
    std::vector<std::string> paths;
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile())
            paths.push_back(ToPath(url.toLocalFile()));
    event->acceptProposedAction();
    commands_.Run([&] { DropStart(paths); });
}

void TMainForm::BringToFront() {
    if (isMinimized())
        showNormal();
    raise();
    activateWindow();
}

void TMainForm::ShowError(const QString& text) {
    QMessageBox::critical(this, windowTitle(), text);
}

void TMainForm::RunStarted() {
    abortButton_->setEnabled(true);
    abortItem_->setEnabled(true);
    statusBar_->setToolTip(QString());
}

void TMainForm::RunFinished() {
    abortButton_->setEnabled(false);
    // The menu item follows the button when the File menu opens next.
}

void TMainForm::ImageListed(const ListedImage& image) {
    listedSource_ = shared::JoinPath(CurrentFolder(), image.name);
    statusBar_->SetPanelText(0, FromPath(image.name));
    statusBar_->SetPanelText(1, QString::number(image.width));
    statusBar_->SetPanelText(2, QString::number(image.height));
    statusBar_->SetPanelText(3, FromPath(shared::GroupThousands(image.fileSize)));
    statusBar_->repaint();
    imageNameStrip_->setText(FromPath(shared::ToLowerAscii(image.name)));
    imageNameStrip_->repaint();
}

void TMainForm::PreviewChanged(const image::RgbImage& image) {
    if (image.Empty() ||
        image.pixels.size() < image.RowBytes() * static_cast<std::size_t>(image.height)) {
        previewImage_->SetPicture(QImage());
    } else {
        // The reduced image is of the image just listed; on a denser screen it is drawn again
        // from that source at the screen's density.
        const QImage sharp =
            SharpPreview(listedSource_, ImageTypesOf(job_->Settings()), image.width, image.height,
                         previewImage_->devicePixelRatioF());
        const QImage view(image.pixels.data(), image.width, image.height,
                          static_cast<qsizetype>(image.RowBytes()), QImage::Format_RGB888);
        previewImage_->SetPicture(sharp.isNull() ? view.copy() : sharp);
    }
    previewImage_->repaint();
}

void TMainForm::Progress(int64_t position, int64_t maximum) {
    progressGauge_->SetMinValue(0);
    progressGauge_->SetMaxValue(maximum);
    progressGauge_->SetProgress(position);
    progressGauge_->repaint();
}

void TMainForm::ProcessPendingMessages() {
    QCoreApplication::processEvents();
}

std::string TMainForm::CurrentFolder() {
    return folderList_->Directory();
}

void TMainForm::SetCurrentFolder(const std::string& folder) {
    folderList_->SetDirectory(folder);
    folderList_->repaint();
}

void TMainForm::Noticed(const ListNotice& notice) {
    if (ToldAtTheEnd(notice))
        return; // told once when the job is over (StartJob)
    BringToFront();
    QMessageBox::information(this, windowTitle(), NoticeText(notice));
}

} // namespace lister::gui
