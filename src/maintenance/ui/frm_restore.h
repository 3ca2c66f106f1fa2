#pragma once
// "자료 복구": puts the data directory back from a chosen archive after a safety archive of the
// current data ("Auto_..."); the archive's store is checked before it replaces the current one.
#include "maintenance/ui/archive_dialog.h"

class QPushButton;

namespace kelda::ui {

class TFrmRestore : public ArchiveDialog {
    Q_OBJECT
public:
    explicit TFrmRestore(QWidget* parent = nullptr);
    void restore();

private:
    // The open dialog for the archive; empty when cancelled.
    QString chooseArchive();

    QPushButton* btnRestore_;
    QPushButton* btnClose_;
};

} // namespace kelda::ui
