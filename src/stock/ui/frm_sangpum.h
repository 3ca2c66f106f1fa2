#pragma once
// "상품 등록": the products, with add, edit, delete, a name search, three sort orders and
// barcode scanning into the grid; the product dialog edits the current product of the data
// module in place.
#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace kelda::ui {

class DbGrid;
class MoneyEdit;
class QueryGrid;

class TFrmSangpumInput : public QDialog {
    Q_OBJECT
public:
    // Edits the current row of DbSangpum, which is in insert or edit state. autoCode enables
    // "자동생성"; printChoice lets the user change "인쇄여부".
    TFrmSangpumInput(QWidget* parent, const QString& caption, bool autoCode = true, bool printChoice = true);

    QString currentCode() const { return currentCode_; }
    // Closing in any way while the row is still being edited cancels it.
    void done(int result) override;

    void selectCompany();
    void makeBarcode();
    void confirm();

private:
    void writeRow();

    QString currentCode_;
    QLineEdit* comCode_;
    QLineEdit* barCode_;
    QLineEdit* sangName_;
    MoneyEdit* inPay_;
    MoneyEdit* danga_;
    MoneyEdit* dcRate_;
    MoneyEdit* jaego_;
    MoneyEdit* safeJaego_;
    QComboBox* prnStatus_;
    QPushButton* auto_;
};

// Registers a product for a scanned barcode that is not known yet: appends a product row with
// the barcode and the defaults of a new product and opens the product dialog "상품등록" on it
// (no automatic code, print flag fixed), which saves or cancels the row. A store error is
// shown. True when the product was saved.
bool RegisterScannedProduct(QWidget* parent, const QString& barcode);

// "상품찾기": the products found by name; "확인" (or Enter, or a double-click) chooses one.
class TFrmSangFind : public QDialog {
    Q_OBJECT
public:
    explicit TFrmSangFind(QWidget* parent = nullptr);
    // The row number of the chosen product, or an invalid value.
    QVariant chosenNum() const { return chosen_; }

private:
    void choose();

    QueryGrid* grid_;
    QVariant chosen_;
};

class TFrmSangpum : public QDialog {
    Q_OBJECT
public:
    explicit TFrmSangpum(QWidget* parent = nullptr);

    QString scanBuffer() const { return scanBuffer_; }

    void addProduct();
    void editProduct();
    void deleteProduct();
    void searchProduct();
    void sortBy(const QString& indexName);
    // The scan rule: characters typed on the grid collect in the buffer; Enter looks the
    // barcode up, registering a new product when it is not known.
    void scanCharacter(const QString& text);
    void scanEnter();

protected:
    void showEvent(QShowEvent* event) override;

private:
    DbGrid* grid_;
    QString scanBuffer_;
};

} // namespace kelda::ui
