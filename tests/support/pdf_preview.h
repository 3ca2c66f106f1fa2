#pragma once
// The print preview replaced by a PDF of what it would show: the title it was opened with, how
// often, the text of the pages (spaces and line ends removed) and their count. A folder named by
// KELDA_KEEP_PDF gets a copy of the last printout under its title, for a look at the pages.
#include "program_output.h"
#include "stock/ui/stock_widgets.h"

#include <QDir>
#include <QFile>
#include <QPrinter>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace kelda::test {

struct PdfPreview {
    QTemporaryDir dir;
    QString title;
    int calls = 0;
    PdfPreview()
    {
        ui::setPreviewHandler([this](const QString& t, const ui::PaintFunction& paint) {
            title = t;
            ++calls;
            QPrinter printer(QPrinter::HighResolution);
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(pdf());
            printer.setPageSize(QPageSize(QPageSize::A4));
            paint(&printer);
        });
    }
    ~PdfPreview()
    {
        ui::setPreviewHandler({});
        if (const QString keep = qEnvironmentVariable("KELDA_KEEP_PDF"); !keep.isEmpty() && calls > 0)
            QFile::copy(pdf(), QDir(keep).filePath(title + QStringLiteral(".pdf")));
    }
    PdfPreview(const PdfPreview&) = delete;
    PdfPreview& operator=(const PdfPreview&) = delete;
    QString pdf() const { return dir.filePath(QStringLiteral("preview.pdf")); }
    QString text() const
    {
        QString t = programOutput(QStringLiteral("pdftotext"), {pdf(), QStringLiteral("-")});
        t.remove(QRegularExpression(QStringLiteral("[\\s\\x00-\\x1f]")));
        return t;
    }
    int pages() const
    {
        const QString info = programOutput(QStringLiteral("pdfinfo"), {pdf()});
        return QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(info).captured(1).toInt();
    }
};

} // namespace kelda::test
