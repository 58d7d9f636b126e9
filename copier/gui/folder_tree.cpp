/*
 * Shows a folder tree and a volume selector and keeps the two in step. A move to another folder
 * goes through SetDirectory, which normalises the path, reads the subfolders and only then
 * replaces directory_ and rebuilds the items. Each item carries its full path as bytes under
 * kPathRole, so the displayed text is never turned back into a path. A changed folder is announced
 * by DirectoryChanged, on which the selector picks the volume holding it; a volume chosen by the
 * user travels the other way, into SetDirectory. The lock is tested where user input arrives and
 * in Update, not in SetDirectory itself.
 */
#include "copier/gui/folder_tree.h"

#include "shared/folder_listing.h"
#include "shared/path_text.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QStorageInfo>
#include <QStyle>
#include <algorithm>
#include <vector>

namespace copier::gui {

namespace {

constexpr int kPathRole = Qt::UserRole;

// An absolute path with "." and ".." resolved and no empty or trailing parts, by its bytes.
std::string NormalisedPath(const std::string& path) {
    std::string absolute = path;
    if (absolute.empty() || absolute.front() != '/')
        absolute = shared::JoinPath(QFile::encodeName(QDir::currentPath()).toStdString(), path);
    std::vector<std::string> parts;
    std::size_t start = 0;
    // With `<=` the pass that starts just past a trailing slash still runs; it yields an empty
    // part, which is dropped. For "/a/./b//../c" the parts grow to a, b, lose b at "..", and end
    // as "/a/c".
    while (start <= absolute.size()) {
        std::size_t end = absolute.find('/', start);
        if (end == std::string::npos)
            end = absolute.size();
        const std::string part = absolute.substr(start, end - start);
        // Works on the text alone, so a symbolic link before ".." is not followed. A ".." with
        // nothing left to remove stays at the root.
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
    return result.empty() ? std::string("/") : result;
}

// The folders inside `folder` that the tree shows (hidden ones left out), or nothing when the
// folder cannot be opened.
std::optional<std::vector<std::string>> SubFolders(const std::string& folder) {
    // An unreadable folder gives nullopt and a folder without subfolders an empty vector;
    // SetDirectory refuses the first and accepts the second.
    auto entries = shared::ListFolder(folder, shared::FolderListing::FilesAndFolders);
    if (!entries)
        return std::nullopt;
    std::vector<std::string> names;
    for (const shared::FolderEntry& entry : *entries)
        if (entry.isFolder && !entry.name.empty() && entry.name.front() != '.')
            names.push_back(entry.name);
    return names;
}

QString Display(const std::string& bytes) {
    return QFile::decodeName(QByteArray::fromStdString(bytes));
}

} // namespace

TDirectoryListBox::TDirectoryListBox(QWidget* parent) : QTreeWidget(parent) {
    setHeaderHidden(true);
    setColumnCount(1);
    setRootIsDecorated(false);
    setIndentation(10);
    setItemsExpandable(false);
    setExpandsOnDoubleClick(false);
    setUniformRowHeights(true);
    connect(this, &QTreeWidget::itemActivated, this,
            [this](QTreeWidgetItem* item, int) { OnItemActivated(item); });
    // The process's current folder is where a fresh list starts.
    SetDirectory(QFile::encodeName(QDir::currentPath()).toStdString());
    // Still empty only when the process's current folder could not be opened; the list then tries
    // the root.
    if (directory_.empty())
        SetDirectory("/");
}

bool TDirectoryListBox::SetDirectory(const std::string& path) {
    if (path.empty())
        return false;
    const std::string folder = NormalisedPath(path);
    if (!shared::FolderExists(folder))
        return false;
    // Read before directory_ is touched, so a failure leaves both the folder and the visible tree
    // as they were.
    auto subFolders = SubFolders(folder);
    if (!subFolders)
        return false;
    // Compared before the assignment below. The tree is rebuilt even for the same folder, which is
    // how Update picks up new subfolders, but the signal goes out only for a real move.
    const bool changed = folder != directory_;
    directory_ = folder;
    Rebuild(*subFolders);
    if (changed)
        emit DirectoryChanged(Display(directory_));
    return true;
}

void TDirectoryListBox::Update() {
    if (locked_) {
        // A job is using this folder: it stays the current one even when it cannot be read
        // just now, so the job never moves on to another place.
        Rebuild(SubFolders(directory_).value_or(std::vector<std::string>{}));
        return;
    }
    std::string folder = directory_.empty() ? std::string("/") : directory_;
    // Climbs one level per failed try, for example from "/a/b/c" to "/a/b" to "/a" and at last
    // "/". If even the root cannot be opened, the loop ends with directory_ unchanged.
    while (!SetDirectory(folder)) {
        if (folder == "/")
            return;
        folder = shared::WithoutLastComponent(folder);
        if (folder.empty())
            folder = "/";
    }
}

void TDirectoryListBox::Rebuild(const std::vector<std::string>& subFolders) {
    setUpdatesEnabled(false);
    clear();
    const QIcon open = style()->standardIcon(QStyle::SP_DirOpenIcon);
    const QIcon closed = style()->standardIcon(QStyle::SP_DirClosedIcon);

    // The chain from the root down to the current folder, each level inside the one above.
    auto* item = new QTreeWidgetItem(this, QStringList(QStringLiteral("/")));
    item->setIcon(0, open);
    item->setData(0, kPathRole, QByteArray("/"));
    std::string path;
    // Starts behind the leading slash. For "/home/u" the loop adds "home" with path "/home", then
    // "u" with "/home/u"; for "/" it does not run and the root item stays the current one.
    std::size_t start = 1;
    while (start < directory_.size()) {
        std::size_t end = directory_.find('/', start);
        if (end == std::string::npos)
            end = directory_.size();
        const std::string name = directory_.substr(start, end - start);
        path += "/" + name;
        item = new QTreeWidgetItem(item, QStringList(Display(name)));
        item->setIcon(0, open);
        item->setData(0, kPathRole, QByteArray::fromStdString(path));
        start = end + 1;
    }
    QTreeWidgetItem* current = item;
    for (const std::string& name : subFolders) {
        auto* child = new QTreeWidgetItem(current, QStringList(Display(name)));
        child->setIcon(0, closed);
        child->setData(0, kPathRole, QByteArray::fromStdString(shared::JoinPath(directory_, name)));
    }
    // The user cannot expand items here, so every level has to be opened by code.
    expandAll();
    setCurrentItem(current);
    scrollToItem(current);
    setUpdatesEnabled(true);
}

void TDirectoryListBox::OnItemActivated(QTreeWidgetItem* item) {
    if (item == nullptr || locked_)
        return;
    // The path is copied out first, because SetDirectory rebuilds the tree and clear() deletes
    // `item`.
    const std::string path = item->data(0, kPathRole).toByteArray().toStdString();
    if (!SetDirectory(path))
        Update(); // the folder went away since the tree was read
}

TDriveComboBox::TDriveComboBox(QWidget* parent) : QComboBox(parent) {
    ReadVolumes();
    // QComboBox emits activated only for a choice by the user, so the setCurrentIndex calls in
    // this class do not come back into OnActivated.
    connect(this, &QComboBox::activated, this, &TDriveComboBox::OnActivated);
}

void TDriveComboBox::ReadVolumes() {
    // Must be taken before clear(), which drops the item data that Drive() reads.
    const std::string shown = Drive();
    clear();
    std::vector<std::string> roots;
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
        if (!volume.isValid() || !volume.isReady())
            continue;
        const std::string root = QFile::encodeName(volume.rootPath()).toStdString();
        // Bind mounts of single files show up as volumes too; only folders can be chosen.
        if (!shared::FolderExists(root))
            continue;
        // The same mount point can be listed more than once; it gets a single entry.
        if (std::find(roots.begin(), roots.end(), root) == roots.end())
            roots.push_back(root);
    }
    // With "/" always in the list, ShowVolumeOf finds an entry for every absolute path.
    if (std::find(roots.begin(), roots.end(), std::string("/")) == roots.end())
        roots.push_back("/");
    std::sort(roots.begin(), roots.end());
    for (const std::string& root : roots)
        addItem(style()->standardIcon(QStyle::SP_DriveHDIcon), Display(root),
                QByteArray::fromStdString(root));
    // A linked list decides which volume is shown. Without one the earlier choice is kept, and if
    // that volume has gone, findData gives -1 and max turns it into the first entry.
    if (dirList_ != nullptr)
        ShowVolumeOf(dirList_->Directory());
    else if (!shown.empty())
        setCurrentIndex(std::max(findData(QByteArray::fromStdString(shown)), 0));
}

std::string TDriveComboBox::Drive() const {
    return currentData().toByteArray().toStdString();
}

void TDriveComboBox::SetDirList(TDirectoryListBox* list) {
    dirList_ = list;
    if (dirList_ == nullptr)
        return;
    // Asks the list for its folder instead of using the signal's text, since the comparison works
    // on the path's bytes.
    connect(dirList_, &TDirectoryListBox::DirectoryChanged, this,
            [this](const QString&) { ShowVolumeOf(dirList_->Directory()); });
    ShowVolumeOf(dirList_->Directory());
}

void TDriveComboBox::ShowVolumeOf(const std::string& folder) {
    // The volume is the listed root that is the longest leading part of the folder's path.
    int best = -1;
    std::size_t bestLength = 0;
    for (int i = 0; i < count(); ++i) {
        const std::string root = itemData(i).toByteArray().toStdString();
        const bool holds =
            root == "/" || folder == root ||
            (folder.size() > root.size() && folder.compare(0, root.size(), root) == 0 &&
             folder[root.size()] == '/');
        // The longest match wins: with "/", "/media" and "/media/usb" listed, "/media/usb/pics"
        // belongs to "/media/usb". "/media/usb2" belongs to "/media", because the character after
        // "/media/usb" is "2" and not a slash. "/" needs its own test, as the character after it
        // is already part of a name.
        if (holds && (best < 0 || root.size() > bestLength)) {
            best = i;
            bestLength = root.size();
        }
    }
    if (best >= 0)
        setCurrentIndex(best);
}

void TDriveComboBox::OnActivated(int index) {
    if (dirList_ == nullptr || index < 0)
        return;
    // The box already shows the new choice at this point, so it has to be set back to the volume
    // of the folder in use.
    if (dirList_->Locked()) {
        ShowVolumeOf(dirList_->Directory());
        return;
    }
    const std::string root = itemData(index).toByteArray().toStdString();
    if (!dirList_->SetDirectory(root)) {
        // A volume that cannot be read (not ready, no permission): keep showing the old one.
        ShowVolumeOf(dirList_->Directory());
    }
}

} // namespace copier::gui
