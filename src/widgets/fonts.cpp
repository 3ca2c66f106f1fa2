#include "widgets/fonts.h"

#include <QApplication>
#include <QFont>

namespace kelda::ui {

void installFonts()
{
    QFont::insertSubstitution(QStringLiteral("굴림"), QStringLiteral("NanumGothic"));
    QFont::insertSubstitution(QStringLiteral("굴림체"), QStringLiteral("NanumGothicCoding"));
    QApplication::setFont(QFont(QStringLiteral("굴림"), 9));
}

} // namespace kelda::ui
