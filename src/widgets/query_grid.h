#pragma once
// A read-only grid over a query's rows: whole-row selection, alternating rows, Enter, Esc and
// Delete as signals (double clicks as activated()).
#include <QList>
#include <QTableView>

namespace kelda::ui {

class QueryGrid : public QTableView {
    Q_OBJECT
public:
    explicit QueryGrid(QWidget* parent = nullptr);
    // Width of a column in characters: a digit or Latin letter takes one, a Hangul syllable two.
    void setColumnWidthChars(int column, int chars);
    // The same for the first columns, in order.
    void setColumnWidthsChars(const QList<int>& chars);

signals:
    void enterPressed();
    void escapePressed();
    void deletePressed();

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

} // namespace kelda::ui
