#include "shared/gui/folder_list.h"

#include "shared/ascii_case.h"
#include "shared/folder_listing.h"
#include "shared/gui/file_names.h"
#include "shared/path_text.h"

#include <QFile>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStorageInfo>
#include <QStyle>
#include <QStyledItemDelegate>
#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace shared::gui {

namespace {

constexpr int kPathRole = Qt::UserRole;
constexpr int kLevelRole = Qt::UserRole + 1;
constexpr int kIndentStep = 8;
constexpr int kRowHeight = 16;

// Rows are indented by their depth in the tree, like the classic folder list.
class IndentDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyleOptionViewItem shifted(option);
        shifted.rect.setLeft(option.rect.left() + kIndentStep * index.data(kLevelRole).toInt());
        QStyledItemDelegate::paint(painter, shifted, index);
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        return {size.width() + kIndentStep * index.data(kLevelRole).toInt(), kRowHeight};
    }
};

// A folder drawn in the 16-pixel grid of the list's rows: closed, or open with its front flap
// tipped forward. Drawn here rather than taken from the style, since some icon themes give open
// and closed folders the same picture, and the list's open path must be told from the
// sub-folders at a glance. Made at 1 and 2 pixels per point for sharp rows at every scale.
QIcon FolderIcon(bool open) {
    QIcon icon;
    for (const int scale : {1, 2}) {
        QPixmap pixmap(16 * scale, 16 * scale);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(scale, scale);
        const QColor outline(0x80, 0x60, 0x10);
        painter.setPen(QPen(outline, 1.0));
        // The back with its tab.
        QPainterPath back;
        back.moveTo(1.5, 13.5);
        back.lineTo(1.5, 3.5);
        back.lineTo(6.0, 3.5);
        back.lineTo(7.5, 5.0);
        back.lineTo(14.5, 5.0);
        back.lineTo(14.5, 13.5);
        back.closeSubpath();
        painter.setBrush(open ? QColor(0xD8, 0xA8, 0x30) : QColor(0xF0, 0xC8, 0x48));
        painter.drawPath(back);
        if (open) {
            // A sheet inside, and the front flap lying forward over the lower part.
            painter.setBrush(Qt::white);
            painter.drawRect(QRectF(3.5, 5.5, 9.0, 4.0));
            QPainterPath flap;
            flap.moveTo(0.5, 13.5);
            flap.lineTo(3.5, 7.5);
            flap.lineTo(15.5, 7.5);
            flap.lineTo(13.0, 13.5);
            flap.closeSubpath();
            painter.setBrush(QColor(0xFF, 0xE4, 0x8C));
            painter.drawPath(flap);
        } else {
            painter.drawLine(QPointF(1.5, 6.5), QPointF(14.5, 6.5));
        }
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

std::string ProcessFolder() {
    std::string buffer(4096, '\0');
    while (getcwd(buffer.data(), buffer.size()) == nullptr) {
        if (errno != ERANGE)
            return "/";
        buffer.resize(buffer.size() * 2);
    }
    buffer.resize(buffer.find('\0'));
    return buffer;
}

// An absolute path with "." and ".." taken away by its text and no doubled or trailing
// separator, the way a typed or stored folder name is understood.
std::string NormalFolderPath(const std::string& path) {
    const std::string absolute = path.front() == '/' ? path : ProcessFolder() + "/" + path;
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= absolute.size()) {
        std::size_t end = absolute.find('/', start);
        if (end == std::string::npos)
            end = absolute.size();
        const std::string part = absolute.substr(start, end - start);
        if (part == "..") {
            if (!parts.empty())
                parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = end + 1;
    }
    std::string result;
    for (const std::string& part : parts)
        result += "/" + part;
    return result.empty() ? "/" : result;
}

bool IsFolderEntry(int dirFd, const dirent* entry) {
    if (entry->d_type == DT_DIR)
        return true;
    if (entry->d_type != DT_LNK && entry->d_type != DT_UNKNOWN)
        return false;
    struct stat st {};
    return fstatat(dirFd, entry->d_name, &st, 0) == 0 && S_ISDIR(st.st_mode);
}

// The folder's sub-folders in listing order, hidden ones left out; nothing when it cannot be
// opened. Only the directory's own type field is read where it is known, so a folder of many
// files is listed without a stat of each.
std::optional<std::vector<std::string>> SubFolders(const std::string& folder) {
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr)
        return std::nullopt;
    std::vector<std::string> names;
    const int dirFd = dirfd(dir);
    while (const dirent* entry = readdir(dir)) {
        if (entry->d_name[0] == '.')
            continue;
        if (IsFolderEntry(dirFd, entry))
            names.emplace_back(entry->d_name);
    }
    closedir(dir);
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        return shared::FoldedNameLess(a, b);
    });
    return names;
}

} // namespace

TDirectoryListBox::TDirectoryListBox(QWidget* parent) : QListWidget(parent) {
    setItemDelegate(new IndentDelegate(this));
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    connect(this, &QListWidget::itemDoubleClicked, this, &TDirectoryListBox::OpenRow);
    if (!SetDirectory(ProcessFolder()))
        SetDirectory("/");
}

bool TDirectoryListBox::SetDirectory(const std::string& path) {
    if (path.empty())
        return false;
    const std::string folder = NormalFolderPath(path);
    struct stat st {};
    if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    const auto subFolders = SubFolders(folder);
    if (!subFolders)
        return false;
    const bool changed = folder != directory_;
    directory_ = folder;
    Fill(*subFolders);
    if (changed)
        emit DirectoryChanged(FromPath(directory_));
    return true;
}

void TDirectoryListBox::Update() {
    if (locked_) {
        // A job is using this folder: it stays the current one even when it cannot be read
        // just now, so the job never moves on to another place.
        Fill(SubFolders(directory_).value_or(std::vector<std::string>{}));
        return;
    }
    std::string folder = directory_;
    while (!SetDirectory(folder)) {
        if (folder == "/")
            return;
        folder = shared::WithoutLastComponent(folder);
        if (folder.empty())
            folder = "/";
    }
}

std::string TDirectoryListBox::HighlightedFolder() const {
    const int row = currentRow();
    return row < 0 ? directory_ : RowPath(row);
}

bool TDirectoryListBox::TakeHighlightedFolder() {
    const std::string highlighted = HighlightedFolder();
    if (highlighted == directory_ || locked_)
        return true;
    if (SetDirectory(highlighted))
        return true;
    Update(); // the folder went away since the list was read
    return false;
}

std::string TDirectoryListBox::RowPath(int row) const {
    const QListWidgetItem* entry = item(row);
    if (entry == nullptr)
        return {};
    const QByteArray bytes = entry->data(kPathRole).toByteArray();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

void TDirectoryListBox::Fill(const std::vector<std::string>& subFolders) {
    setUpdatesEnabled(false);
    clear();
    const QIcon openIcon = FolderIcon(true);
    const QIcon closedIcon = FolderIcon(false);
    auto addRow = [this](const std::string& path, const std::string& name, int level,
                         const QIcon& icon) {
        auto* row = new QListWidgetItem(icon, FromPath(name), this);
        row->setData(kPathRole, QByteArray(path.data(), static_cast<qsizetype>(path.size())));
        row->setData(kLevelRole, level);
        row->setToolTip(FromPath(path));
        return row;
    };

    // The open folders from the root down to the current one.
    addRow("/", "/", 0, openIcon);
    int level = 0;
    std::size_t start = 1;
    while (start < directory_.size()) {
        std::size_t end = directory_.find('/', start);
        if (end == std::string::npos)
            end = directory_.size();
        ++level;
        addRow(directory_.substr(0, end), directory_.substr(start, end - start), level, openIcon);
        start = end + 1;
    }
    QListWidgetItem* current = item(count() - 1);
    currentFolderRow_ = count() - 1;
    QFont bold = font();
    bold.setBold(true);
    current->setFont(bold);
    for (const std::string& name : subFolders)
        addRow(shared::JoinPath(directory_, name), name, level + 1, closedIcon);
    setCurrentItem(current);
    scrollToItem(current);
    setUpdatesEnabled(true);
}

void TDirectoryListBox::OpenRow(QListWidgetItem* row) {
    if (row == nullptr || locked_)
        return;
    const QByteArray bytes = row->data(kPathRole).toByteArray();
    const std::string path(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    if (path != directory_ && !SetDirectory(path))
        Update(); // the folder went away since the list was read
}

void TDirectoryListBox::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        OpenRow(currentItem());
        return;
    }
    QListWidget::keyPressEvent(event);
}

TDriveComboBox::TDriveComboBox(QWidget* parent) : QComboBox(parent) {
    ReadVolumes();
    connect(this, &QComboBox::activated, this, &TDriveComboBox::DriveChosen);
}

void TDriveComboBox::SetDirList(TDirectoryListBox* list) {
    dirList_ = list;
    if (dirList_ == nullptr)
        return;
    connect(dirList_, &TDirectoryListBox::DirectoryChanged, this,
            [this] { SelectVolumeOf(dirList_->Directory()); });
    SelectVolumeOf(dirList_->Directory());
}

void TDriveComboBox::ReadVolumes() {
    const std::string shown = Drive();
    clear();
    std::vector<std::pair<std::string, QString>> volumes;
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
        if (!volume.isValid() || !volume.isReady())
            continue;
        const QByteArray root = QFile::encodeName(volume.rootPath());
        std::string rootPath(root.constData(), static_cast<std::size_t>(root.size()));
        // Bind mounts of single files show up as volumes too; only folders can be chosen.
        if (!shared::FolderExists(rootPath))
            continue;
        if (std::any_of(volumes.begin(), volumes.end(),
                        [&](const auto& known) { return known.first == rootPath; }))
            continue;
        QString label = volume.rootPath();
        if (!volume.name().isEmpty() && volume.name() != label)
            label += QStringLiteral(" [%1]").arg(volume.name());
        volumes.emplace_back(std::move(rootPath), label);
    }
    if (std::none_of(volumes.begin(), volumes.end(),
                     [](const auto& known) { return known.first == "/"; }))
        volumes.emplace_back("/", QStringLiteral("/"));
    std::sort(volumes.begin(), volumes.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    const QIcon driveIcon = style()->standardIcon(QStyle::SP_DriveHDIcon);
    for (const auto& [root, label] : volumes)
        addItem(driveIcon, label, QByteArray(root.data(), static_cast<qsizetype>(root.size())));
    if (dirList_ != nullptr)
        SelectVolumeOf(dirList_->Directory());
    else if (!shown.empty())
        setCurrentIndex(std::max(findData(QByteArray::fromStdString(shown)), 0));
}

void TDriveComboBox::showPopup() {
    ReadVolumes();
    QComboBox::showPopup();
}

std::string TDriveComboBox::Drive() const {
    const QByteArray root = currentData().toByteArray();
    return std::string(root.constData(), static_cast<std::size_t>(root.size()));
}

void TDriveComboBox::SelectVolumeOf(const std::string& folder) {
    // The volume is the listed root that is the longest leading part of the folder's path.
    int best = -1;
    std::size_t bestLength = 0;
    for (int i = 0; i < count(); ++i) {
        const QByteArray root = itemData(i).toByteArray();
        const std::string rootPath(root.constData(), static_cast<std::size_t>(root.size()));
        const bool holds = rootPath == "/" ||
                           (folder.compare(0, rootPath.size(), rootPath) == 0 &&
                            (folder.size() == rootPath.size() || folder[rootPath.size()] == '/'));
        if (holds && (best < 0 || rootPath.size() > bestLength)) {
            best = i;
            bestLength = rootPath.size();
        }
    }
    if (best >= 0 && best != currentIndex())
        setCurrentIndex(best);
}

void TDriveComboBox::DriveChosen(int index) {
    if (dirList_ == nullptr || index < 0)
        return;
    const QByteArray root = itemData(index).toByteArray();
    // A locked list stays where it is; a volume that cannot be read (gone, not ready, no
    // permission) leaves it too. Either way the selector shows the list's own volume again.
    if (dirList_->Locked() || !dirList_->SetDirectory(std::string(
                                  root.constData(), static_cast<std::size_t>(root.size()))))
        SelectVolumeOf(dirList_->Directory());
}

} // namespace shared::gui
