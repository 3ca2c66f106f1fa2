#pragma once
// "사은품 등록": the gifts customers take for points, with add, edit and delete; the gift
// dialog edits the current gift of the data module in place.
#include <QDialog>

class QLineEdit;

namespace kelda::ui {

class DbGrid;
class MoneyEdit;

class TFrmSaunpumInput : public QDialog {
    Q_OBJECT
public:
    // Edits the current row of DbSaunpum, which is in insert or edit state.
    explicit TFrmSaunpumInput(QWidget* parent = nullptr);
    void done(int result) override;
    void confirm();

private:
    QLineEdit* name_;
    MoneyEdit* point_;
};

class TFrmSaunpum : public QDialog {
    Q_OBJECT
public:
    explicit TFrmSaunpum(QWidget* parent = nullptr);

    void addGift();
    void editGift();
    void deleteGift();

private:
    DbGrid* grid_;
};

} // namespace kelda::ui
