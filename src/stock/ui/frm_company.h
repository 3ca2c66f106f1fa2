#pragma once
// "입고처 등록": the suppliers, with add, edit and delete; "거래처 [등록/수정]" edits the current
// supplier of the data module in place.
#include <QDialog>
#include <QHash>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;

namespace kelda::ui {

class DbGrid;

class TFrmCompanyInput : public QDialog {
    Q_OBJECT
public:
    // Edits the current row of DbCompany, which is in insert or edit state.
    explicit TFrmCompanyInput(QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void confirm();

    QTabWidget* pages_;
    QHash<QString, QLineEdit*> edits_;
    QPlainTextEdit* memo_;
};

class TFrmCompany : public QDialog {
    Q_OBJECT
public:
    explicit TFrmCompany(QWidget* parent = nullptr);

    void addCompany();
    void editCompany();
    void deleteCompany();

private:
    void runDialog();

    DbGrid* grid_;
};

} // namespace kelda::ui
