#pragma once
// The print preview of every printout of the program, over pages painted from print layouts.
#include "output/print_layout.h"

#include <QPageSize>
#include <QString>

#include <functional>

class QPrinter;
class QWidget;

namespace kelda::ui {

// The print preview of a document laid out for the printer's page (print, page setup and
// the other tools of the preview are there). Tests replace the preview with a handler that
// receives the title and the painting function and prints to PDF.
using PaintFunction = std::function<void(QPrinter*)>;
using PreviewHandler = std::function<void(const QString& title, const PaintFunction& paint)>;
void setPreviewHandler(PreviewHandler handler);
// The paper is A4 unless given.
void ShowPrintPreview(QWidget* parent, const QString& title, const PaintFunction& paint, bool labelSheet = false,
                      QPageSize::PageSizeId paper = QPageSize::A4);
// Paints a document onto a printer: the paper of the document, positions from the corner.
void PrintDocument(QPrinter* printer, const print::Document& document);

} // namespace kelda::ui
