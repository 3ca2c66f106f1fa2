#pragma once
// A grid on a cursor's data source: shows the labelled fields (or a chosen list), follows the
// cursor's current row and moves the cursor when the user moves in the grid. Rows are read
// lazily by the model, so a grid over 100,000 rows opens at once. Keys a screen acts on
// (Insert, Enter, Delete, Esc, Space) come out as signals.
#include <QStringList>
#include <QTableView>

namespace kelda {
class TableModel;
class TableCursor;
} // namespace kelda

namespace kelda::ui {

class DbGrid : public QTableView {
    Q_OBJECT
public:
    explicit DbGrid(QWidget* parent = nullptr);

    // Binds the grid; with fields given, only those columns show, in that order.
    void setSource(TableModel* source, const QStringList& fields = {});
    TableModel* source() const { return source_; }
    TableCursor* cursor() const;
    // Sets a column's title and width in characters.
    void setColumn(const QString& field, const QString& title, int widthInChars = -1);

signals:
    void insertPressed();
    void enterPressed();
    void deletePressed();
    void escapePressed();
    void spacePressed();
    // A printable key typed into the grid (a card reader or a barcode scanner types like this).
    void textTyped(const QString& text);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

private:
    void followCursor();
    void applyColumns();

    TableModel* source_ = nullptr;
    QStringList fields_;
    bool syncing_ = false;
};

} // namespace kelda::ui
