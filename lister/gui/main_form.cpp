#include "lister/gui/main_form.h"

#include "lister/gui/about_form.h"
#include "lister/gui/picture_view.h"
#include "lister/gui/setting_form.h"
#include "shared/app_paths.h"
#include "shared/ascii_case.h"
#include "shared/folder_listing.h"
#include "shared/gui/cgauge.h"
#include "shared/gui/file_names.h"
#include "shared/gui/folder_list.h"
#include "shared/gui/status_bar.h"
#include "shared/gui/window_look.h"
#include "shared/number_text.h"
#include "shared/path_text.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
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
std::string NoticeText(const ListNotice& notice) {
    switch (notice.kind) {
    case ListNoticeKind::TooFewLevels:
        return "ﾊﾟｽの階層が少な過ぎます.";
    case ListNoticeKind::TooFewLevelsWithReducedImages:
        return "ﾊﾟｽの階層が少な過ぎます.\n2階層以上深く設定して下さい.";
    case ListNoticeKind::ContinuousRunEnded:
        return "5桁数値ﾊﾟｽが見つかりませんでした.\n" + notice.path + "\n連続作成を終了します.";
    case ListNoticeKind::ReducedImageNotSaved:
        return "保存に失敗しました.\n" + notice.path;
    case ListNoticeKind::PageNotSaved:
        return "ﾘｽﾄを保存できませんでした.\n" + notice.path;
    case ListNoticeKind::ReducedImagesOverSources:
        return "縮小画像が元の画像に上書きされるため作成できません.\n" + notice.path +
               "\n1階層以上深いﾌｫﾙﾀﾞを指定して下さい.";
    }
    return notice.path;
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
    if (!setup_.openUrl)
        setup_.openUrl = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    BuildControls();
    BuildMenus();
    job_ = std::make_unique<ListJob>(*this, Profile1_);
    FormCreate();
}

TMainForm::~TMainForm() = default;

void TMainForm::BuildControls() {
    auto* client = new QWidget(this);
    auto* clientLayout = new QVBoxLayout(client);
    clientLayout->setContentsMargins(0, 0, 0, 0);
    clientLayout->setSpacing(0);
    setCentralWidget(client);

    PMainBase = MakePanel(client, "PMainBase", QFrame::Plain);
    StatusBar1 = new TStatusBar(client);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->SetPanelWidths({180, 50, 50, 70, 50});
    clientLayout->addWidget(PMainBase, 1);
    clientLayout->addWidget(StatusBar1);

    auto* mainLayout = new QVBoxLayout(PMainBase);
    mainLayout->setContentsMargins(0, 0, 0, 0);
    mainLayout->setSpacing(0);
    PActionTopBase = MakePanel(PMainBase, "PActionTopBase", QFrame::Sunken);
    PActionTopBase->setFixedHeight(30);
    PFileBase = MakePanel(PMainBase, "PFileBase", QFrame::Plain);
    mainLayout->addWidget(PActionTopBase);
    mainLayout->addWidget(PFileBase, 1);

    auto makeButton = [this](const char* name, const char* caption, const char* hint, int left,
                             int width, void (TMainForm::*handler)()) {
        auto* button = new QToolButton(PActionTopBase);
        button->setObjectName(QString::fromLatin1(name));
        button->setText(QString::fromUtf8(caption));
        button->setToolTip(QString::fromUtf8(hint));
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        button->setFocusPolicy(Qt::NoFocus);
        button->setGeometry(left, 4, width, 22);
        connect(button, &QToolButton::clicked, this,
                [this, handler] { Guarded([=, this] { (this->*handler)(); }); });
        return button;
    };
    SpeedButton2 =
        makeButton("SpeedButton2", "作成...", "[Ctrl]+[M]でも作成", 4, 60, &TMainForm::N1Click);
    SpeedButton3 =
        makeButton("SpeedButton3", "ﾘｽﾄ表示", "[Ctrl]+[V]でも表示", 68, 70, &TMainForm::B1Click);
    SpeedButton4 =
        makeButton("SpeedButton4", "中止", "[Ctrl]+[A]でも中止", 144, 60, &TMainForm::A1Click);
    SpeedButton1 =
        makeButton("SpeedButton1", "終了", "[Alt]+[F4]でも終了", 208, 60, &TMainForm::Exit1Click);
    SpeedButton4->setEnabled(false);

    auto* fileLayout = new QHBoxLayout(PFileBase);
    fileLayout->setContentsMargins(0, 0, 0, 0);
    fileLayout->setSpacing(0);
    Splitter1 = new QSplitter(Qt::Horizontal, PFileBase);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    Splitter1->setHandleWidth(3);
    Splitter1->setOpaqueResize(true);
    Splitter1->setChildrenCollapsible(false);
    fileLayout->addWidget(Splitter1);

    PDirectoryBase = new QWidget(Splitter1);
    PDirectoryBase->setObjectName(QStringLiteral("PDirectoryBase"));
    PDirectoryBase->setMinimumWidth(8);
    DriveComboBox1 = new TDriveComboBox(PDirectoryBase);
    DriveComboBox1->setObjectName(QStringLiteral("DriveComboBox1"));
    DriveComboBox1->setFont(PixelFont(kPGothic, 13));
    DirectoryListBox1 = new TDirectoryListBox(PDirectoryBase);
    DirectoryListBox1->setObjectName(QStringLiteral("DirectoryListBox1"));
    DriveComboBox1->SetDirList(DirectoryListBox1);
    PDirectoryBase->installEventFilter(this);

    PImageRightBase = MakePanel(Splitter1, "PImageRightBase", QFrame::Sunken);
    auto* imageLayout = new QVBoxLayout(PImageRightBase);
    imageLayout->setContentsMargins(1, 1, 1, 1);
    imageLayout->setSpacing(0);
    Panel1 = new QLabel(PImageRightBase);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFixedHeight(25);
    Panel1->setAlignment(Qt::AlignCenter);
    Panel1->setFont(PixelFont(kMincho, 19, true));
    Panel1->setAutoFillBackground(true);
    QPalette stripColours = Panel1->palette();
    stripColours.setColor(QPalette::Window, QColor(0, 128, 128));
    stripColours.setColor(QPalette::WindowText, Qt::white);
    Panel1->setPalette(stripColours);
    Panel3 = MakePanel(PImageRightBase, "Panel3", QFrame::Raised);
    Panel3->setFixedHeight(2);
    Image1 = new TImage(PImageRightBase);
    Image1->setObjectName(QStringLiteral("Image1"));
    Panel2 = MakePanel(PImageRightBase, "Panel2", QFrame::Raised);
    Panel2->setFixedHeight(2);
    CGauge1 = new TCGauge(PImageRightBase);
    CGauge1->setObjectName(QStringLiteral("CGauge1"));
    CGauge1->setFixedHeight(20);
    CGauge1->SetForeColor(Qt::blue);
    imageLayout->addWidget(Panel1);
    imageLayout->addWidget(Panel3);
    imageLayout->addWidget(Image1, 1);
    imageLayout->addWidget(Panel2);
    imageLayout->addWidget(CGauge1);

    Splitter1->addWidget(PDirectoryBase);
    Splitter1->addWidget(PImageRightBase);
    Splitter1->setStretchFactor(0, 0);
    Splitter1->setStretchFactor(1, 1);
}

void TMainForm::BuildMenus() {
    auto addItem = [this](QMenu* menu, const char* name, const char* caption,
                          const QKeySequence& shortcut, void (TMainForm::*handler)()) {
        QAction* item = menu->addAction(QString::fromUtf8(caption));
        item->setObjectName(QString::fromLatin1(name));
        item->setShortcut(shortcut);
        connect(item, &QAction::triggered, this,
                [this, handler] { Guarded([=, this] { (this->*handler)(); }); });
        return item;
    };
    auto addSeparator = [](QMenu* menu, const char* name) {
        QAction* separator = menu->addSeparator();
        separator->setObjectName(QString::fromLatin1(name));
        return separator;
    };

    File1 = menuBar()->addMenu(QStringLiteral("ﾌｧｲﾙ(&F)"));
    File1->setObjectName(QStringLiteral("File1"));
    N1 = addItem(File1, "N1", "作成(&M)...", QKeySequence(Qt::CTRL | Qt::Key_M),
                 &TMainForm::N1Click);
    A1 = addItem(File1, "A1", "中止(&A)", QKeySequence(Qt::CTRL | Qt::Key_A), &TMainForm::A1Click);
    N3 = addSeparator(File1, "N3");
    B1 = addItem(File1, "B1", "ﾘｽﾄ表示(&H)", QKeySequence(Qt::CTRL | Qt::Key_V),
                 &TMainForm::B1Click);
    N2 = addSeparator(File1, "N2");
    Exit1 = addItem(File1, "Exit1", "終了(&X)", QKeySequence(), &TMainForm::Exit1Click);
    A1->setEnabled(false);
    connect(File1, &QMenu::aboutToShow, this, &TMainForm::File1Click);

    Help1 = menuBar()->addMenu(QStringLiteral("ﾍﾙﾌﾟ(&H)"));
    Help1->setObjectName(QStringLiteral("Help1"));
    Help2 = addItem(Help1, "Help2", "ﾍﾙﾌﾟ(&H)...", QKeySequence(), &TMainForm::Help2Click);
    N4 = addSeparator(Help1, "N4");
    About1 =
        addItem(Help1, "About1", "ﾊﾞｰｼﾞｮﾝ情報(&A)...", QKeySequence(), &TMainForm::About1Click);
    connect(Help1, &QMenu::aboutToShow, this, &TMainForm::Help1Click);
}

void TMainForm::LayOutFolderPane() {
    // The drive selector and the folder list keep their design margins as the pane changes size.
    const int width = PDirectoryBase->width();
    const int height = PDirectoryBase->height();
    DriveComboBox1->setGeometry(2, 4, std::max(0, width - 4), 20);
    DirectoryListBox1->setGeometry(2, 27, std::max(0, width - 4), std::max(0, height - 28));
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == PDirectoryBase && event->type() == QEvent::Resize)
        LayOutFolderPane();
    return QMainWindow::eventFilter(watched, event);
}

void TMainForm::FormCreate() {
    // The files beside the program, or where the desktop keeps them.
    ProgramFolder_ =
        setup_.programFolder.empty() ? shared::ExecutableFolder() : setup_.programFolder;
    std::string iniFile = setup_.iniFile;
    if (iniFile.empty()) {
        const std::string configFolder =
            ToPath(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
        iniFile = shared::LocateIniFile(kProgramName, ProgramFolder_,
                                        configFolder.empty() ? shared::DefaultConfigFolder()
                                                             : configFolder);
    }
    Profile1_.SetFileName(iniFile);
    Profile1_.SetSection(kParametersSection);
    HelpFileName_ = setup_.helpFile.empty()
                        ? shared::LocateHelpFile(kProgramName, ProgramFolder_, APP_DATA_DIR)
                        : setup_.helpFile;

    // The list settings.
    ListSettings_ = LoadListSettings(Profile1_);

    // The window's place and the folder pane's width.
    const WindowPlace place = LoadWindowPlace(Profile1_);
    outerSize_ = QSize(place.WindowWidth, place.WindowHeight);
    move(place.WindowLeft, place.WindowTop);
    ApplyOuterSize();
    const int32_t paneWidth = place.SplitterPosition;
    Splitter1->setSizes({paneWidth, std::max(0, outerSize_.width() - paneWidth - 3)});

    // The folder list at the stored run folder, else where the process started.
    if (!setup_.startFolder.empty())
        DirectoryListBox1->SetDirectory(setup_.startFolder);
    const std::string runDir = ReadRunDir(Profile1_);
    if (!runDir.empty() && !DirectoryListBox1->SetDirectory(runDir))
        RecordRunDir(Profile1_, "");

    // Dropped files.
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
    const int paneWidth = Splitter1->sizes().value(0);
    ApplyOuterSize();
    Splitter1->setSizes({paneWidth, std::max(0, width() - paneWidth - 3)});
    // A window manager reports the frame it adds some moments after the window appears. Until
    // it has (or for a second at most) the client size is corrected once the frame is known, so
    // the outer size written at close is the one read at start and does not grow from run to run.
    auto* watch = new QTimer(this);
    auto tries = std::make_shared<int>(0);
    connect(watch, &QTimer::timeout, this, [this, watch, tries] {
        const QSize frame = frameGeometry().size() - geometry().size();
        if (frame != appliedFrame_ && !isMaximized() && !isMinimized()) {
            const int pane = Splitter1->sizes().value(0);
            ApplyOuterSize();
            Splitter1->setSizes({pane, std::max(0, width() - pane - 3)});
        }
        if (!frame.isEmpty() || ++*tries >= 20) {
            watch->stop();
            watch->deleteLater();
        }
    });
    watch->start(50);
}

void TMainForm::FormClose() {
    if (windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen))
        return;
    const QRect outer = frameGeometry();
    WindowPlace place;
    place.WindowLeft = outer.left();
    place.WindowTop = outer.top();
    place.WindowHeight = outer.height();
    place.WindowWidth = outer.width();
    place.SplitterPosition = PDirectoryBase->width();
    StoreWindowPlace(Profile1_, place);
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
    FormClose();
    event->accept();
}

void TMainForm::File1Click() {
    A1->setEnabled(SpeedButton4->isEnabled());
}

void TMainForm::Help1Click() {
    Help2->setEnabled(shared::PathExists(HelpFileName_));
}

void TMainForm::N1Click() {
    TSettingForm dialog(ListSettings_, Profile1_, this);
    if (dialog.exec() == TSettingForm::Start)
        StartJob();
}

void TMainForm::A1Click() {
    job_->RequestAbort();
}

void TMainForm::B1Click() {
    std::string folder = DirectoryListBox1->Directory();
    if (ListSettings_.MakeSmallImage)
        folder = shared::WithoutLastComponent(folder);
    const std::string page = shared::JoinPath(folder, ListSettings_.HTMLListName);
    const QString name = FromPath(ListSettings_.HTMLListName);
    if (!shared::PathExists(page)) {
        BringToFront();
        QMessageBox::information(
            this, windowTitle(),
            QStringLiteral("指定されたファイルが見つかりませんでした。\n%1").arg(name));
        return;
    }
    if (!setup_.openUrl(QUrl::fromLocalFile(FromPath(page)))) {
        BringToFront();
        QMessageBox::information(this, windowTitle(),
                                 QStringLiteral("%1 は関連付けられていません.").arg(name));
    }
}

void TMainForm::Exit1Click() {
    close();
}

void TMainForm::Help2Click() {
    setup_.openUrl(QUrl::fromLocalFile(FromPath(HelpFileName_)));
}

void TMainForm::About1Click() {
    TAboutForm about(this);
    about.exec();
}

void TMainForm::StartJob() {
    if (job_->Running())
        return;
    job_->Settings() = ListSettings_;
    const ListRunResult result = [this] {
        // The folder pane is locked while the job runs: the job reads the current folder for
        // each of its passes, so a folder chosen meanwhile would get the second page of the first.
        CommandGuard::Job running(commands_,
                                  [this](bool locked) { PDirectoryBase->setEnabled(!locked); });
        return job_->RunListJob();
    }();
    if (result == ListRunResult::FolderNotOpened && !closeAfterJob_)
        ShowError(QStringLiteral("ﾌｫﾙﾀﾞを開けませんでした.\n%1").arg(FromPath(CurrentFolder())));
    // Pages that could not be written are told once per job, naming the first.
    const RunFailures& failures = job_->LastRunFailures();
    if (failures.pagesNotSaved > 0) {
        std::string text = NoticeText({ListNoticeKind::PageNotSaved, failures.firstPageNotSaved});
        if (failures.pagesNotSaved > 1)
            text += "\n他 " + std::to_string(failures.pagesNotSaved - 1) + " 件";
        BringToFront();
        ShowError(FromPath(text));
    }
    if (closeAfterJob_) {
        closeAfterJob_ = false;
        close();
    }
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
        folder = "/";
    if (!DirectoryListBox1->SetDirectory(folder)) {
        ShowError(QStringLiteral("ﾌｫﾙﾀﾞを開けませんでした.\n%1").arg(FromPath(paths.front())));
        return;
    }
    StartJob();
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
    Guarded([&] { DropStart(paths); });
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

void TMainForm::Guarded(const std::function<void()>& command) {
    commands_.Run(command);
}

void TMainForm::RunStarted() {
    SpeedButton4->setEnabled(true);
    A1->setEnabled(true);
}

void TMainForm::RunFinished() {
    SpeedButton4->setEnabled(false);
    // The menu item follows the button when the File menu opens next.
}

void TMainForm::ImageListed(const ListedImage& image) {
    StatusBar1->SetPanelText(0, FromPath(image.name));
    StatusBar1->SetPanelText(1, QString::number(image.width));
    StatusBar1->SetPanelText(2, QString::number(image.height));
    StatusBar1->SetPanelText(3, FromPath(shared::GroupThousands(image.fileSize)));
    StatusBar1->repaint();
    Panel1->setText(FromPath(shared::ToLowerAscii(image.name)));
    Panel1->repaint();
}

void TMainForm::PreviewChanged(const RgbImage& image) {
    if (image.Empty() ||
        image.pixels.size() < image.RowBytes() * static_cast<std::size_t>(image.height)) {
        Image1->SetPicture(QImage());
    } else {
        const QImage view(image.pixels.data(), image.width, image.height,
                          static_cast<qsizetype>(image.RowBytes()), QImage::Format_RGB888);
        Image1->SetPicture(view.copy());
    }
    Image1->repaint();
}

void TMainForm::Progress(int64_t position, int64_t maximum) {
    CGauge1->SetMinValue(0);
    CGauge1->SetMaxValue(maximum);
    CGauge1->SetProgress(position);
    CGauge1->repaint();
}

void TMainForm::ProcessPendingMessages() {
    QCoreApplication::processEvents();
}

std::string TMainForm::CurrentFolder() {
    return DirectoryListBox1->Directory();
}

void TMainForm::SetCurrentFolder(const std::string& folder) {
    DirectoryListBox1->SetDirectory(folder);
    DirectoryListBox1->repaint();
}

void TMainForm::Noticed(const ListNotice& notice) {
    if (notice.kind == ListNoticeKind::PageNotSaved)
        return; // told once when the job is over (StartJob)
    BringToFront();
    QMessageBox::information(this, windowTitle(), FromPath(NoticeText(notice)));
}

} // namespace lister::gui
