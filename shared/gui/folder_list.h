// The folder choosers of the main windows: a selector of the mounted volumes linked to a folder
// list in the classic "open folders down to the current one, then its sub-folders" form. The
// current folder is held as the file system's own bytes, so every name works, whatever its
// encoding.
#pragma once

#include <QComboBox>
#include <QListWidget>
#include <string>

namespace shared::gui {

class TDirectoryListBox : public QListWidget {
    Q_OBJECT
public:
    // Starts at the process's current folder.
    explicit TDirectoryListBox(QWidget* parent = nullptr);

    // The current folder: absolute, no trailing separator except for the root "/".
    const std::string& Directory() const { return directory_; }
    // Makes a folder current and lists it. A relative path is taken from the process's current
    // folder. False, with the list unchanged, when the path is not a folder that can be opened.
    bool SetDirectory(const std::string& path);
    // Reads the current folder's sub-folders again. When the current folder has gone meanwhile,
    // the nearest folder above it that still exists becomes the current one, unless the list is
    // locked.
    void Update();
    // While locked, the user cannot move to another folder (a job is using this one); the
    // program still can.
    void SetLocked(bool locked) { locked_ = locked; }
    bool Locked() const { return locked_; }

    // The folder a row stands for.
    std::string RowPath(int row) const;
    // The row of the current folder: drawn in bold with an open folder, whichever row the
    // user has highlighted since.
    int CurrentFolderRow() const { return currentFolderRow_; }
    // The folder of the highlighted row; the current folder when no row is highlighted.
    std::string HighlightedFolder() const;
    // A command about to use the current folder first takes the row the user highlighted with
    // a single click, as a double click would, so that it works on the folder the user sees
    // marked. False, with the list read again, when that folder cannot be opened any more.
    bool TakeHighlightedFolder();

signals:
    // The current folder became another one.
    void DirectoryChanged(const QString& path);

protected:
    // Enter opens the selected row, as a double click does.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Fill(const std::vector<std::string>& subFolders);
    void OpenRow(QListWidgetItem* row);

    std::string directory_;
    int currentFolderRow_ = -1;
    bool locked_ = false;
};

// The mounted volumes. Choosing one makes its root the current folder of the linked folder list;
// a change of folder in the list selects the volume that holds it.
class TDriveComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit TDriveComboBox(QWidget* parent = nullptr);

    // The list whose folder follows the chosen volume, and whose volume this selector shows.
    void SetDirList(TDirectoryListBox* list);
    // Reads the mounted volumes again.
    void ReadVolumes();
    // The root folder of the volume shown.
    std::string Drive() const;

    // The list is read again each time it opens, so volumes mounted meanwhile appear.
    void showPopup() override;

private:
    void SelectVolumeOf(const std::string& folder);
    void DriveChosen(int index);

    TDirectoryListBox* dirList_ = nullptr;
};

} // namespace shared::gui
