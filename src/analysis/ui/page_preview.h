#pragma once
// "인쇄 미리보기" of a settlement report: one page at a time as it prints, "Page : " with its
// number, "이전"/"다음", "인쇄", and "설정" for the print settings (kept between runs).
#include "analysis/settlement.h"

#include <QDialog>
#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;
class QPrinter;

namespace kelda::ui {

// The page as painted for the printer, scaled into the widget.
class PageView : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    void setPage(const print::Page& page, QSizeF paperMm);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    print::Page page_;
    QSizeF paperMm_{210, 297};
};

class TPagePreview : public QDialog {
    Q_OBJECT
public:
    TPagePreview(QWidget* parent, const analysis::SettlementReport& report);

    int pageNumber() const { return page_ + 1; }
    int pageCount() const { return int(document_.pages.size()); }
    const print::Document& document() const { return document_; }

    void priorPage();
    void nextPage();
    void printPages();
    void openSettings();

    // Where "인쇄" goes instead of asking for a printer: a PDF file (tests, or no printer).
    using PrinterChooser = std::function<bool(QPrinter& printer, QWidget* parent)>;
    static void setPrinterChooser(PrinterChooser chooser);
    // The chooser when one is set, else the print dialog; false when the user gave up. The
    // settlement screen's other printouts go the same way.
    static bool choosePrinter(QPrinter& printer, QWidget* parent);

private:
    void relayout();
    void showPage();

    const analysis::SettlementReport& report_;
    analysis::SettlementPrintSettings settings_;
    print::Document document_;
    int page_ = 0;
    PageView* view_;
    QLabel* pageLabel_;
};

// The print settings of the preview: borders, font size, date and time, title, margins,
// spacing and orientation, sizes in millimetres.
class TFrmPrintSettings : public QDialog {
    Q_OBJECT
public:
    TFrmPrintSettings(QWidget* parent, const analysis::SettlementPrintSettings& settings);
    analysis::SettlementPrintSettings settings() const;

private:
    analysis::SettlementPrintSettings base_;
};

} // namespace kelda::ui
