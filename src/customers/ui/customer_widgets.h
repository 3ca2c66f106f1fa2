#pragma once
// Pieces the customer screens share: the keys of their entry dialogs, money boxes, the input
// box and the staff-name list.
#include <QHash>
#include <QLineEdit>
#include <QObject>
#include <QStringList>
#include <QTableView>

#include <functional>
#include <optional>

class QDialog;
class QComboBox;

namespace kelda::ui {

// Keys of an entry dialog: in text and date boxes Enter and Down move to the next control and
// Up to the previous one; in list boxes Enter moves on and the arrows keep their list meaning
// (unless listArrowsMove). A control with an Enter action runs it instead of moving. F9 runs
// the dialog's OK when one is set; Esc is the dialog's own cancel.
class DialogKeys : public QObject {
    Q_OBJECT
public:
    explicit DialogKeys(QDialog* dialog);
    // Watches every text box and list box of the dialog; call after the controls exist.
    void install(bool listArrowsMove = false);
    void onEnter(QWidget* widget, std::function<void()> action);
    void onF9(std::function<void()> action) { f9_ = std::move(action); }

    static void focusNext(QWidget* from);
    static void focusPrevious(QWidget* from);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QDialog* dialog_;
    bool listArrowsMove_ = false;
    QHash<QWidget*, std::function<void()>> enter_;
    std::function<void()> f9_;
};

// A money box: entering it removes the thousands separators so that the value is edited as a
// plain number; leaving it shows the value in the display format again (",0;-,0" unless set).
// Only a number can be typed: digits, separators, one sign in front and one decimal point.
class MoneyEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit MoneyEdit(QWidget* parent = nullptr);
    void setDisplayFormat(const QString& format) { format_ = format; }
    void setValue(double value);
    // The number typed, "," ignored; an empty box is 0; nothing when it is not a number.
    std::optional<double> value() const;

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    QString format_ = QStringLiteral(",0;-,0");
};

// A read-only grid over a query's rows with whole-row selection; Enter and Esc come out as
// signals (double clicks as activated()).
class ResultGrid : public QTableView {
    Q_OBJECT
public:
    explicit ResultGrid(QWidget* parent = nullptr);
    // Width of a column in characters (a Hangul syllable takes two).
    void setColumnWidthChars(int column, int chars);

signals:
    void enterPressed();
    void escapePressed();

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

// The input box with a title and a prompt (objectName "InputBox"), its text limited to
// maxBytes bytes of CP949; nothing when cancelled.
std::optional<QString> AskText(QWidget* parent, const QString& title, const QString& prompt, int maxBytes = 0);

// The staff names of the drop-down lists, in staff order, with `current` added when it is
// not among them (a member since removed).
QStringList StaffNames(const QString& current = {});
// Fills a non-editable list with the staff names and selects `current`.
void FillStaffList(QComboBox* box, const QString& current);

} // namespace kelda::ui
