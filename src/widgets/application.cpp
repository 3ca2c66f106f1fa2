#include "widgets/application.h"

#include "widgets/fonts.h"

#include <QApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace kelda::ui {

bool installQtTranslations()
{
    static QTranslator* loaded = nullptr;
    if (loaded)
        return true;
    const QLocale korean(QLocale::Korean, QLocale::SouthKorea);
    // A Windows build carries the file beside the program; Debian keeps it with Qt.
    const QStringList folders = {QLibraryInfo::path(QLibraryInfo::TranslationsPath),
                                 QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("translations"))};
    for (const QString& folder : folders) {
        auto* translator = new QTranslator(QCoreApplication::instance());
        if (translator->load(korean, QStringLiteral("qtbase"), QStringLiteral("_"), folder)
            && QCoreApplication::installTranslator(translator)) {
            loaded = translator;
            return true;
        }
        delete translator;
    }
    return false;
}

void setUpApplication()
{
    installFonts();
    installQtTranslations();
    // Qt's dialogs write dates and sizes in the default locale (the file dialog's list, say);
    // the program's own figures are formatted by its own routines.
    QLocale::setDefault(QLocale(QLocale::Korean, QLocale::SouthKorea));
    QApplication::setApplicationDisplayName(kApplicationTitle);
}

} // namespace kelda::ui
