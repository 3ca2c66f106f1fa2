#pragma once
// "자료 가져오기": a shop's older data (a folder of Paradox tables or a zip backup of it) brought
// into the store. The tables found are shown with their row counts first; the import runs on a
// worker thread with a connection of its own, one bar per table, the checks over the same
// records; their findings are asked about before the commit, and "중지" undoes everything.
// The tables the source brings replace the store's; "모두 바꾸기" empties the others too. Any
// table with rows that would go is named in a question first, and the store backed up.
// Master level only.
#include "import/data_import.h"

#include <QDialog>

#include <atomic>
#include <functional>
#include <optional>

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;

namespace kelda::ui {

class TFrmDataImport : public QDialog {
    Q_OBJECT
public:
    explicit TFrmDataImport(QWidget* parent = nullptr);

    // Reads the source named in the box and shows its tables; false when it cannot be read.
    bool preview();
    // Imports the source, asking what the store and the checks call for.
    void runImport();
    bool working() const { return working_; }
    void reject() override;

    // The message shown to a user below the master level.
    static QString masterOnlyMessage();

private:
    void chooseFolder();
    void chooseZip();
    void showPlan();
    void showRows(int table, int done, int total);
    // Runs the work on a worker thread while this window keeps answering; gives the error
    // message, or nothing when the work succeeded.
    std::optional<QString> onWorker(const std::function<void(const import::ImportProgress&)>& work);
    void setWorking(bool on);

    QLineEdit* edtSource_;
    QPushButton* btnFolder_;
    QPushButton* btnZip_;
    QTableWidget* grdTables_;
    QPlainTextEdit* memReport_;
    QCheckBox* chkWholeStore_;
    QPushButton* btnImport_;
    QPushButton* btnStop_;
    QPushButton* btnClose_;
    std::optional<import::ImportPlan> plan_;
    std::atomic<bool> stop_{false};
    bool working_ = false;
};

} // namespace kelda::ui
