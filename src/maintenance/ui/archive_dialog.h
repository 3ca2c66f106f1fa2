#pragma once
// The backup, automatic backup and restore dialogs share one face: a picture, the archive's
// path, the bars for the whole archive and the current file, the list of handled files and a
// status line. The work runs on this thread in steps; each progress report repaints the window
// and keeps it answering, while closing it waits for the work to end. Esc during the work on a
// server store stops the server's tool; nothing is left half done.
#include "maintenance/backup.h"

#include <QDialog>
#include <QIcon>
#include <QPixmap>

class QLabel;
class QListWidget;
class QProgressBar;
class QHBoxLayout;
class QPushButton;

namespace kelda::ui {

// The picture at the left of the maintenance dialogs: the program's colours with the icon.
QPixmap maintenancePicture(const QIcon& icon);

class ArchiveDialog : public QDialog {
    Q_OBJECT
public:
    void reject() override;

protected:
    // pathCaption: "저장경로", or empty where no path is shown; archiveCaption: "압축파일" or
    // "복구파일".
    ArchiveDialog(QWidget* parent, const QString& objectName, const QString& caption, const QString& pathCaption,
                  const QString& archiveCaption);

    // A button in the row of buttons; only the first one takes Enter.
    QPushButton* addButton(const QString& caption, const char* objectName);
    maintenance::ArchiveProgress progress();
    // Starts and ends a piece of work: busy cursor, list cleared, no closing meanwhile.
    void beginWork();
    void endWork();
    bool working() const { return working_; }
    // The backup folder of the settings row, read now; the program home's "Backup" when that
    // one cannot be used on this machine.
    static QString backupFolder();
    // The archive of the data directory to make now, its name shown here; a backup folder that
    // gave way to the program home's is said in a message first.
    maintenance::BackupRequest archiveRequest(const QString& prefix, bool showPath);
    // Makes that archive, showing the work here; throws ArchiveError.
    maintenance::BackupResult makeArchive(const QString& prefix, bool showPath);

    void closeEvent(QCloseEvent* event) override;

    QLabel* lblPath_ = nullptr;
    QLabel* lblArchive_ = nullptr;
    QProgressBar* gaugeTotal_ = nullptr;
    QProgressBar* gaugeFile_ = nullptr;
    QListWidget* lstFiles_ = nullptr;
    QLabel* statusBar_ = nullptr;
    QHBoxLayout* buttons_ = nullptr;

private:
    bool working_ = false;
    bool stopAsked_ = false; // Esc or closing during the work
};

} // namespace kelda::ui
