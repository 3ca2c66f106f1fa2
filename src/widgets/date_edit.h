#pragma once
// A date box in the program's form "YYYY-MM-DD". An empty box reads as "    -  -  ", the text
// that counts as no date everywhere.
#include <QLineEdit>

namespace kelda::ui {

class DateEdit : public QLineEdit {
    Q_OBJECT
public:
    static inline const QString kBlank = QStringLiteral("    -  -  ");

    explicit DateEdit(QWidget* parent = nullptr);
    // The box as it reads, blanks included.
    QString dateText() const;
    void setDateText(const QString& text);
    bool isBlank() const { return dateText() == kBlank; }
};

} // namespace kelda::ui
