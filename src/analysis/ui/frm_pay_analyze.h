#pragma once
// "결산 분석": the period, the report list, the result grid with its totals row, the saves
// (spreadsheet, text) and the printout through the page preview. Reports run in the screen's
// worker, on a connection of its own kept while the screen is open, so the window stays usable
// and "취소" stops the statement.
#include "analysis/settlement.h"
#include "analysis/settlement_worker.h"

#include <QDialog>
#include <QPair>
#include <QStringList>

#include <functional>
#include <memory>

class QAction;
class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QTableView;

namespace kelda::ui {

class DateEdit;
class TSettlementChartPage;

class TFrmPayAnalyze : public QDialog {
    Q_OBJECT
public:
    explicit TFrmPayAnalyze(QWidget* parent = nullptr);
    ~TFrmPayAnalyze() override;

    // Starts the report of the kind over the two dates in the boxes; the grid is filled when
    // it is done.
    void RunSettlementReport(int kind);
    bool isBusy() const;
    void cancelReport();
    const analysis::SettlementReport& report() const { return model_->report(); }
    bool hasReport() const { return model_->hasReport(); }

    void saveSpreadsheet();
    void saveText();
    void printReport();
    // The chart tab's "저장": the chart as a PNG picture or a PDF page, as the type chosen.
    void saveChart();
    TSettlementChartPage* chartPage() const { return chart_; }

    void done(int result) override;

signals:
    // A report has been shown (or failed, or was stopped): the screen is idle again.
    void reportFinished();

private:
    void finish(quint64 run, const analysis::SettlementReport& report, const QString& error, bool cancelled);
    void setBusy(bool busy);
    // The chosen name and the index of the chosen filter; an empty name when cancelled.
    QPair<QString, int> askSaveName(const QStringList& filters);
    // Asks for a file and writes it; says "저장이 완료되었습니다." or what went wrong.
    void saveReport(const QString& filter, const std::function<void(const QString& chosen)>& write);

    DateEdit* sDate_;
    DateEdit* eDate_;
    QComboBox* list_;
    QTableView* grid_;
    QTabWidget* tabs_;
    TSettlementChartPage* chart_;
    QString runPeriod_; // the dates the running report was asked for
    QProgressBar* busyBar_;
    QPushButton* cancel_;
    QLabel* busyLabel_;
    analysis::SettlementModel* model_;

    analysis::SettlementWorker* worker_;
    quint64 run_ = 0; // the report the screen waits for; 0 when idle
};

} // namespace kelda::ui
