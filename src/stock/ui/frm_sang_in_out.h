#pragma once
// "상품 입고 반품": the stock receipts and returns of a period with their totals, printed and
// saved as the grid shows them; "상품 입고/반품 등록" collects the lines of one delivery and
// applies them together; "상품 입고/반품 수정" changes the price and quantity of one movement.
#include "stock/stock_moves.h"

#include <QDialog>

class QComboBox;
class QDateEdit;
class QLineEdit;
class QPrinter;
class QPushButton;

namespace kelda::ui {

class DbGrid;
class MoneyEdit;
class QueryGrid;

class TFrmSangInOut : public QDialog {
    Q_OBJECT
public:
    // At the level "사용제한" the delete button is disabled.
    TFrmSangInOut(QWidget* parent, const QString& userLevel);

    void RefreshMovements();
    stock::MovementFilter filter() const;
    QString reportTitle() const;

    void selectCompany();
    void addMovements();
    void editMovement();
    void deleteMovement();
    void printList();
    void saveList();
    // The printout of the list laid out for the printer's paper.
    void paintReport(QPrinter* printer);

    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QVariant currentNum() const;

    QComboBox* gubun_;
    QDateEdit* from_;
    QDateEdit* to_;
    QLineEdit* comCode_;
    QLineEdit* comName_;
    QPushButton* delete_;
    QueryGrid* grid_;
    QLineEdit* sumIn_;
    QLineEdit* sumOut_;
    QLineEdit* sumNet_;
    bool shown_ = false;
};

class TFrmSangInoutInput : public QDialog {
    Q_OBJECT
public:
    TFrmSangInoutInput(QWidget* parent, const QString& comCode, const QString& comName);
    ~TFrmSangInoutInput() override;

    void selectCompany();
    void pickProduct(bool byCode);
    void barcodeEntered();
    void addLine();
    void loadLine();
    void clearLine();
    void deleteLine();
    void printLabels();
    void apply();

    void done(int result) override;

private:
    void emptyLines();

    QComboBox* gubun_;
    QLineEdit* comCode_;
    QLineEdit* comName_;
    QDateEdit* date_;
    QLineEdit* sangCode_;
    QLineEdit* sangName_;
    MoneyEdit* inPay_;
    MoneyEdit* su_;
    QComboBox* prn_;
    QLineEdit* barcode_;
    MoneyEdit* danga_;
    QPushButton* add_;
    DbGrid* grid_;
    bool modify_ = false;
};

class TFrmSangInOutEdit : public QDialog {
    Q_OBJECT
public:
    // Edits the current movement of DbSangInOut, which is in edit state.
    explicit TFrmSangInOutEdit(QWidget* parent = nullptr);

    void apply();
    void done(int result) override;

private:
    MoneyEdit* danga_;
    MoneyEdit* su_;
};

} // namespace kelda::ui
