#pragma once
// "계정": the shop's accounts, each an income ("수입") or expense ("지출") account with a
// four-digit code handed out by the program; "계정 [등록/수정]" edits the name and the kind.
#include <QDialog>

class QComboBox;
class QLineEdit;

namespace kelda::ui {

class DbGrid;

class TFrmGaejungInput : public QDialog {
    Q_OBJECT
public:
    // Edits the current row of DbGaejung, which the caller put in insert or edit state; the
    // caller posts on OK.
    explicit TFrmGaejungInput(QWidget* parent = nullptr);
    void confirm();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QLineEdit* code_;
    QLineEdit* name_;
    QComboBox* gubun_;
};

class TFrmGaejung : public QDialog {
    Q_OBJECT
public:
    explicit TFrmGaejung(QWidget* parent = nullptr);

    void btnInsertClick();
    void btnEditClick();
    void btnDeleteClick();

private:
    void runDialog();
    DbGrid* grid_;
};

} // namespace kelda::ui
