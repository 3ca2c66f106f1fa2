#pragma once
// "입고처 선택": the suppliers by trade name; the chosen code (and for the stock screens the
// trade name) goes into the target's edits.
#include <QDialog>
#include <QPointer>

class QLineEdit;

namespace kelda::ui {

class QueryGrid;

class TFrmSelectCom : public QDialog {
    Q_OBJECT
public:
    enum Target { ProductDialog = 0, StockList = 1, StockEntry = 2 };

    // The name edit is filled for the targets 1 and 2 only.
    TFrmSelectCom(QWidget* parent, int target, QLineEdit* code, QLineEdit* name = nullptr);

    bool chosen() const { return chosen_; }
    QString code() const { return code_; }
    QString name() const { return name_; }

    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void choose();

    int target_;
    QPointer<QLineEdit> codeEdit_;
    QPointer<QLineEdit> nameEdit_;
    QueryGrid* grid_;
    bool chosen_ = false;
    QString code_, name_;
};

} // namespace kelda::ui
