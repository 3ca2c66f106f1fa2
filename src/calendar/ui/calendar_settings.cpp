/*
 * Keeps window positions between runs in per-user settings, one group for each section name.
 * saveBounds and restoreBounds share the keys Left, Top, Width, Height and State, so a change to a
 * key or a state number must be made in both.
 */
#include "calendar/ui/calendar_settings.h"

#include <QWidget>

namespace kelda::ui {

std::unique_ptr<QSettings> calendarSettings()
{
#ifdef Q_OS_WIN
    // NativeFormat with a registry path makes QSettings use that registry key; elsewhere the
    // platform's native per-user store is used.
    return std::make_unique<QSettings>(QStringLiteral("HKEY_CURRENT_USER\\SOFTWARE\\DalmoroCalendar"), QSettings::NativeFormat);
#else
    return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("DalmoroCalendar"),
                                       QStringLiteral("DalmoroCalendar"));
#endif
}

void restoreBounds(QWidget* window, const QString& section, const QRect& defaults)
{
    const auto settings = calendarSettings();
    settings->beginGroup(section);
    if (defaults.isNull() && !settings->contains(QStringLiteral("Width"))) {
        settings->endGroup();
        return; // nothing kept yet: the designed size where the window system puts it
    }
    const QRect bounds(settings->value(QStringLiteral("Left"), defaults.left()).toInt(),
                       settings->value(QStringLiteral("Top"), defaults.top()).toInt(),
                       settings->value(QStringLiteral("Width"), defaults.width()).toInt(),
                       settings->value(QStringLiteral("Height"), defaults.height()).toInt());
    // Width and Height fall back to the defaults when not stored, so an empty or negative size
    // leaves the window's geometry alone.
    if (bounds.width() > 0 && bounds.height() > 0)
        window->setGeometry(bounds);
    const int state = settings->value(QStringLiteral("State"), 0).toInt();
    // Only the maximised state is brought back. A window saved as minimised (1) opens at its
    // normal bounds, and the flag is added to the window's other states.
    if (state == 2)
        window->setWindowState(window->windowState() | Qt::WindowMaximized);
    settings->endGroup();
}

void saveBounds(const QWidget* window, const QString& section)
{
    const auto settings = calendarSettings();
    settings->beginGroup(section);
    const bool maximised = window->windowState() & Qt::WindowMaximized;
    const bool minimised = window->windowState() & Qt::WindowMinimized;
    // 0 normal, 1 minimised, 2 maximised, as the window states are counted there.
    settings->setValue(QStringLiteral("State"), maximised ? 2 : minimised ? 1 : 0);
    // The geometry of a maximised or minimised window is not its normal one, so the bounds from
    // the last normal save stay stored and only State changes.
    if (!maximised && !minimised) {
        const QRect g = window->geometry();
        settings->setValue(QStringLiteral("Left"), g.left());
        settings->setValue(QStringLiteral("Top"), g.top());
        settings->setValue(QStringLiteral("Width"), g.width());
        settings->setValue(QStringLiteral("Height"), g.height());
    }
    settings->endGroup();
}

} // namespace kelda::ui
