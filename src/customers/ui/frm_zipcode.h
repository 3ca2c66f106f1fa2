#pragma once
// "우편번호 ": browse, search, add, edit and delete the postal-code table, on a handle of its
// own; and "우편번호 수정", the dialog of one row.
#include "widgets/field_binder.h"

#include <QDialog>

#include <memory>

namespace kelda {
class TableCursor;
class TableModel;
} // namespace kelda

namespace kelda::ui {

class DbGrid;

class TFrmZipcodeInput : public QDialog {
    Q_OBJECT
public:
    // Edits the cursor's row, which the caller has put into insert or edit state.
    TFrmZipcodeInput(TableCursor& zipcodes, QWidget* parent = nullptr);
    void accept() override;

private:
    std::unique_ptr<FieldBinder> binder_;
};

class TFrmZipcode : public QDialog {
    Q_OBJECT
public:
    explicit TFrmZipcode(QWidget* parent = nullptr);
    ~TFrmZipcode() override;

    TableCursor& zipcodes() { return *zipcodes_; }

    void addRow();
    void editRow();
    void deleteRow();
    void searchDong();

private:
    // Shows the dialog on the row in insert or edit state; saves on "적용", cancels otherwise.
    void runInput();

    TableCursor* zipcodes_;
    TableModel* source_;
    DbGrid* grid_;
};

} // namespace kelda::ui
