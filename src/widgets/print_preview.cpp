#include "widgets/print_preview.h"

#include <QPageLayout>
#include <QPrintPreviewDialog>
#include <QPrinter>

namespace kelda::ui {

namespace {

PreviewHandler& previewHandler()
{
    static PreviewHandler h;
    return h;
}

} // namespace

void setPreviewHandler(PreviewHandler handler)
{
    previewHandler() = std::move(handler);
}

void PrintDocument(QPrinter* printer, const print::Document& document)
{
    print::paintDocument(*printer, document);
}

void ShowPrintPreview(QWidget* parent, const QString& title, const PaintFunction& paint, bool labelSheet,
                      QPageSize::PageSizeId paper)
{
    if (previewHandler()) {
        previewHandler()(title, paint);
        return;
    }
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(title);
    printer.setPageSize(QPageSize(paper));
    printer.setPageOrientation(QPageLayout::Portrait);
    // Labels are placed from the paper's corner to fit a label sheet exactly.
    if (labelSheet)
        printer.setFullPage(true);
    QPrintPreviewDialog preview(&printer, parent);
    preview.setObjectName(QStringLiteral("PrintPreview"));
    preview.setWindowTitle(title);
    QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview, [&](QPrinter* p) { paint(p); });
    preview.setWindowState(preview.windowState() | Qt::WindowMaximized);
    preview.exec();
}

} // namespace kelda::ui
