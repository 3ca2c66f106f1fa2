#pragma once
// Number display formats as the data module gives them to fields: "0" and "#" digit
// placeholders, "," for thousands separators, "." for the decimal point, up to three
// sections "positive;negative;zero". Money is shown as ",0;-,0", rates as ",0.0",
// numeric query columns as "###,##0;-###,##0". And the way back: a number as it is typed.
#include <QString>

#include <optional>

namespace kelda {

QString FormatFloat(const QString& format, double value);

// Money computed from a rate, in whole won: half a won and more goes up (away from zero). The
// product of a price and a rate that is x.5 on paper may come out a hair below it in floating
// point; it counts as x.5.
double RoundWon(double value);

// A number as it is typed into a box: "," and blanks around it ignored, an empty text 0;
// nothing when it is not a finite number.
std::optional<double> ParseNumberText(const QString& text);
// "'…'은(는) 올바른 숫자가 아닙니다." and "'…'은(는) 올바른 정수가 아닙니다.": a text that is not a
// number, or not a whole number.
QString NotNumberMessage(const QString& text);
QString NotIntegerMessage(const QString& text);

} // namespace kelda
