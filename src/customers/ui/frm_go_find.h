#pragma once
// "고객찾기" (find a customer by telephone, mobile, name or number; the customer table is left
// on the chosen customer) and "고객번호 변경" (give the current customer a new number).
#include "customers/customer_search.h"

#include <QDialog>

class QButtonGroup;
class QLineEdit;

namespace kelda::ui {

class QueryGrid;

class TFrmGoFind : public QDialog {
    Q_OBJECT
public:
    explicit TFrmGoFind(QWidget* parent = nullptr);

    SearchKind kind() const;
    void setKind(SearchKind kind);
    // "검색" with the text of the box.
    void search();
    // "선택": the customer of the current result row.
    void choose();

    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QButtonGroup* kinds_;
    QLineEdit* edtFind_;
    QueryGrid* grid_;
};

class TFrmGonoEdit : public QDialog {
    Q_OBJECT
public:
    // Renumbers the current customer of DbGomast.
    explicit TFrmGonoEdit(QWidget* parent = nullptr);
    void confirm();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit* edtOld_;
    QLineEdit* edtNew_;
};

} // namespace kelda::ui
