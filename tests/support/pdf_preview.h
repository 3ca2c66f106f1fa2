#pragma once
// The print preview replaced by PDF files while the object lives: each preview the program opens
// is painted into the next file, so that tests read the pages' text, count them and render them.
// A folder named by KELDA_KEEP_PDF gets a copy of the last printout under its title, for a look
// at the pages.
#include "program_output.h"
#include "widgets/print_preview.h"

#include <QDir>
#include <QFile>
#include <QPrinter>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace kelda::test {

struct PdfPreview {
    QTemporaryDir dir;
    QString title; // of the last preview
    int calls = 0;

    PdfPreview()
    {
        ui::setPreviewHandler([this](const QString& t, const ui::PaintFunction& paint) {
            title = t;
            ++calls;
            QPrinter printer(QPrinter::HighResolution);
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(pdf(calls));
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

    // The file of the n-th preview (1 the first), of the last one when n is 0.
    QString pdf(int n = 0) const { return dir.filePath(QStringLiteral("preview%1.pdf").arg(n > 0 ? n : calls)); }
    // Its text without blanks (pdftotext gives the blanks of the printing fonts as spaces or as
    // control characters); with inLines, read line by line as the page shows it.
    QString text(int n = 0, bool inLines = false) const
    {
        QStringList args = {pdf(n), QStringLiteral("-")};
        if (inLines)
            args.prepend(QStringLiteral("-layout"));
        QString t = programOutput(QStringLiteral("pdftotext"), args);
        t.remove(QRegularExpression(QStringLiteral("[\\s\\x00-\\x1f]")));
        return t;
    }
    // Its number of pages.
    int pages(int n = 0) const
    {
        const QString info = programOutput(QStringLiteral("pdfinfo"), {pdf(n)});
        return QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(info).captured(1).toInt();
    }
};

} // namespace kelda::test
