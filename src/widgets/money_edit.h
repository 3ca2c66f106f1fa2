#pragma once
// A money, rate or quantity box. It holds the exact number it was given and shows it in its
// display format (",0;-,0" unless set; an empty format shows the plain number). Entering the
// box shows the number unformatted for editing; leaving it shows the format again. Neither
// changes the number held: the box gives back exactly what it was given until the user types
// into it, and then the number typed. Only a number can be typed: digits, separators, one sign
// in front and one decimal point.
#include <QLineEdit>

#include <optional>

namespace kelda::ui {

class MoneyEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit MoneyEdit(QWidget* parent = nullptr);

    void setDisplayFormat(const QString& format);
    void setValue(double value);
    // The number held; once the text was changed other than by setValue, the number typed
    // ("," ignored, an empty box is 0), or nothing when that is not a number.
    std::optional<double> value() const;
    // The same for a reader that refuses what is not a number: throws StoreError
    // "'…'은(는) 올바른 숫자가 아닙니다.", and for wholeNumber "'…'은(는) 올바른 정수가 아닙니다."
    // when the number has a fraction or does not fit a 32-bit integer field.
    double number() const;
    int wholeNumber() const;

    // Money typed in whole won: a number typed with a fraction of a won is refused, named by
    // the box's label. A number given with setValue (a stored one) is never refused.
    void setWholeWon(const QString& label);
    // "수입금액은 원 단위로 입력하십시오." when a fraction was typed, else empty. number() throws
    // it too, as a FieldError when the box is marked for a field.
    QString wholeWonRefusal() const;

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void display(const QString& text);
    QString formatted() const;

    QString format_ = QStringLiteral(",0;-,0");
    double value_ = 0;
    bool edited_ = false;
    bool typed_ = false; // the number held was typed, not given
    bool displaying_ = false;
    QString wholeWonLabel_;
};

} // namespace kelda::ui
