#pragma once
// The printers installed on the system, in the system's order.
#include <QStringList>

class QPrinter;

namespace kelda {

QStringList printerNames();
// Replaces the system's list until reset (a test machine has no printers).
void setPrinterNamesOverride(const QStringList& names);
void resetPrinterNamesOverride();

// Points the printer at the printer chosen in the settings ("Kelda.ini" [Printer] indx).
// Gives false when there is no such printer.
bool selectChosenPrinter(QPrinter& printer);

} // namespace kelda
