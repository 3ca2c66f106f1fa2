#pragma once
// "인쇄": the choice of the cash book report and its period; the report opens in the print
// preview and the dialog stays for another one.
#include "cashbook/cash_book_reports.h"

#include <QDialog>

class QRadioButton;

namespace kelda::ui {

class DateEdit;

class TFrmAccountPrint : public QDialog {
    Q_OBJECT
public:
    explicit TFrmAccountPrint(QWidget* parent = nullptr);
    void setPeriod(const QString& from, const QString& to);
    cashbook::Report chosen() const;
    void btnOkClick();

private:
    QRadioButton* radio1_;
    QRadioButton* radio2_;
    QRadioButton* radio3_;
    DateEdit* sDate_;
    DateEdit* eDate_;
};

} // namespace kelda::ui
