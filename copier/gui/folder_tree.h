// The folder choosers of the main window: a drive selector of the mounted volumes linked to a
// folder tree list. The tree shows the path of its current folder from the volume's root down,
// the current folder open, and the folders inside it below; activating a folder (double click
// or Enter) makes it the current one. Paths are the file system's own bytes.
#pragma once

#include <QComboBox>
#include <QTreeWidget>
#include <string>

namespace copier::gui {

class TDirectoryListBox : public QTreeWidget {
    Q_OBJECT
public:
    explicit TDirectoryListBox(QWidget* parent = nullptr);

    // The current folder (never empty once a folder has been set).
    const std::string& Directory() const { return directory_; }
    // Makes `path` the current folder. False, with nothing changed, when it cannot be opened
    // as a folder.
    bool SetDirectory(const std::string& path);
    // Reads the folder tree again. When the current folder has gone meanwhile, the nearest
    // folder above it that still exists becomes the current one, unless the list is locked.
    void Update();
    // While locked, the user cannot move to another folder (a job is using this one).
    void SetLocked(bool locked) { locked_ = locked; }
    bool Locked() const { return locked_; }

signals:
    void DirectoryChanged(const QString& path);

private:
    void Rebuild(const std::vector<std::string>& subFolders);
    void OnItemActivated(QTreeWidgetItem* item);

    std::string directory_;
    bool locked_ = false;
};

class TDriveComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit TDriveComboBox(QWidget* parent = nullptr);

    // The list whose folder follows the chosen volume, and whose volume this selector shows.
    void SetDirList(TDirectoryListBox* list);
    // Reads the mounted volumes again.
    void ReadVolumes();
    // The root path of the volume shown.
    std::string Drive() const;

private:
    void ShowVolumeOf(const std::string& folder);
    void OnActivated(int index);

    TDirectoryListBox* dirList_ = nullptr;
};

} // namespace copier::gui
