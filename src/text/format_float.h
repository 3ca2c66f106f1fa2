#pragma once
// Number display formats as the data module gives them to fields: "0" and "#" digit
// placeholders, "," for thousands separators, "." for the decimal point, up to three
// sections "positive;negative;zero". Money is shown as ",0;-,0", rates as ",0.0",
// numeric query columns as "###,##0;-###,##0".
#include <QString>

namespace kelda {

QString FormatFloat(const QString& format, double value);

} // namespace kelda
