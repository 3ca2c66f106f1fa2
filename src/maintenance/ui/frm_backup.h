#pragma once
// "자료저장": the backup on request ("백업") and the automatic backup at close, which starts by
// itself when it shows and offers "종료" when done.
#include "maintenance/ui/archive_dialog.h"

class QPushButton;
class QThread;

namespace kelda::ui {

class TFrmBackup : public ArchiveDialog {
    Q_OBJECT
public:
    explicit TFrmBackup(QWidget* parent = nullptr);
    void backup();

private:
    QPushButton* btnBackup_;
    QPushButton* btnClose_;
};

// The archive is made on a worker thread of its own (the snapshot has its own connections), so
// the window stays live with nobody at the keys; its reports come back to the window's thread.
class TFrmAutoBackup : public ArchiveDialog {
    Q_OBJECT
public:
    explicit TFrmAutoBackup(QWidget* parent = nullptr);
    ~TFrmAutoBackup() override;
    void backup();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void finish(int files, const QString& error);

    QPushButton* btnEnd_;
    QThread* worker_ = nullptr;
    bool started_ = false;
};

} // namespace kelda::ui
