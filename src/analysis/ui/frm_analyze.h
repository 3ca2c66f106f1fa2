#pragma once
// "고객 분석": one of eight reports in a grid, narrowed by range conditions set column by column,
// sorted, with columns hidden and shown, printed, saved to a file, and its customers handed to
// the e-mail, message and label screens. The grid's layout is kept per report in "Kelda.ini".
#include "analysis/report_query.h"

#include <QDialog>

class QAction;
class QComboBox;
class QDateEdit;
class QLabel;
class QListWidget;
class QMenu;
class QPrinter;
class QProgressBar;

namespace kelda::ui {

class QueryGrid;

class TFrmAnalyze : public QDialog {
    Q_OBJECT
public:
    explicit TFrmAnalyze(QWidget* parent = nullptr);

    // The selected report, -1 before one is chosen.
    int kind() const;
    const analysis::TMyCollection& conditions() const { return conditions_; }
    const analysis::ReportSort& sort() const { return sort_; }
    // The commands, as the buttons and the grid's menu run them.
    void search();
    void setCondition();
    void clearConditions();
    void sortColumn(const QString& direction);
    void hideColumn();
    void showColumns();
    void printReport();
    void saveReport();
    // order: the column the recipients come in; screen: the registered screen that takes them.
    void handOff(const QString& order, const QString& screen, bool withProgress = false);

    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void reportChanged();
    void runReport();
    bool hasResult() const;
    QString layoutSection() const;
    void saveLayout();
    void restoreLayout();
    void drawConditions();
    void paintReport(QPrinter* printer);
    QString reportTitle() const;

    analysis::TMyCollection conditions_;
    analysis::ReportSort sort_;
    int shownKind_ = -1; // the report whose result the grid shows

    QDateEdit* sDate_;
    QDateEdit* eDate_;
    QComboBox* report_;
    QLabel* count_;
    QueryGrid* grid_;
    QProgressBar* progress_;
    QListWidget* lines_;
    QMenu* menu_;
};

} // namespace kelda::ui
