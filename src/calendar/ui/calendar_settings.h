#pragma once
// Where the schedule calendar keeps its colour scheme and window bounds: the user's own
// settings under "DalmoroCalendar" (the registry of the current user on Windows), sections
// "Calendar", "Window" and "Memo".
#include <QRect>
#include <QSettings>

#include <memory>

class QWidget;

namespace kelda::ui {

std::unique_ptr<QSettings> calendarSettings();

// Restores a window's bounds and state from a section ("Window", "Memo"); where the section has
// none, the given defaults, or with a null rect the window's designed size and placement.
void restoreBounds(QWidget* window, const QString& section, const QRect& defaults);
// Writes the state, and the bounds when the window is in its normal state.
void saveBounds(const QWidget* window, const QString& section);

} // namespace kelda::ui
