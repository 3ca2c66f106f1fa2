#include "app/ui/frm_about.h"

#include "app/frame.h"
#include "staff/session.h"

#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QSysInfo>
#include <QVBoxLayout>

#ifdef Q_OS_WIN
#include <qt_windows.h> // windows.h without the min and max macros
#else
#include <unistd.h>
#endif

namespace kelda::ui {
namespace {

QString memoryText()
{
#ifdef Q_OS_WIN
    MEMORYSTATUSEX status {};
    status.dwLength = sizeof status;
    if (!GlobalMemoryStatusEx(&status))
        return QStringLiteral("알수없음");
    return QStringLiteral("%1 MB").arg(qulonglong(status.ullTotalPhys / (1024 * 1024)));
#else
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long size = sysconf(_SC_PAGE_SIZE);
    if (pages <= 0 || size <= 0)
        return QStringLiteral("알수없음");
    return QStringLiteral("%1 MB").arg(qlonglong(pages) * size / (1024 * 1024));
#endif
}

QString ownerText()
{
#ifdef Q_OS_WIN
    QString name = qEnvironmentVariable("USERNAME");
#else
    QString name = qEnvironmentVariable("USER");
#endif
    return name.isEmpty() ? QStringLiteral("알수없음") : name;
}

QLabel* link(const QString& href, const QString& text)
{
    auto* l = new QLabel(QStringLiteral("<a href=\"%1\">%2</a>").arg(href.toHtmlEscaped(), text.toHtmlEscaped()));
    l->setOpenExternalLinks(true);
    l->setTextInteractionFlags(Qt::TextBrowserInteraction);
    return l;
}

} // namespace

TFrmAbout::TFrmAbout(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmAbout"));
    setWindowTitle(QStringLiteral("프로그램 정보"));

    auto* picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("Image1"));
    picture->setPixmap(QPixmap(QStringLiteral(":/images/splash.jpg")));
    picture->setCursor(Qt::PointingHandCursor);
    picture->setToolTip(QStringLiteral("누르면 닫힙니다."));
    picture->installEventFilter(this);

    const SalesInfo seller = ReadSalesInfo();
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("프로그램 버전 :"), new QLabel(ProgramVersionText()));
    form->addRow(QStringLiteral("운영체제 :"), new QLabel(QSysInfo::prettyProductName()));
    form->addRow(QStringLiteral("사용자 :"), new QLabel(ownerText()));
    form->addRow(QStringLiteral("컴퓨터 :"), new QLabel(QSysInfo::machineHostName()));
    form->addRow(QStringLiteral("메모리 :"), new QLabel(memoryText()));
    form->addRow(QStringLiteral("판매처 :"), new QLabel(seller.Name));
    form->addRow(QStringLiteral("전화 :"), new QLabel(seller.Tel));
    auto* home = link(seller.Home, seller.Home);
    home->setObjectName(QStringLiteral("lblHome"));
    form->addRow(QStringLiteral("홈페이지 :"), home);
    auto* mail = link(QStringLiteral("Mailto:") + seller.Email, seller.Email);
    mail->setObjectName(QStringLiteral("lblEmail"));
    form->addRow(QStringLiteral("전자우편 :"), mail);

    auto* ok = new QPushButton(QStringLiteral("확인"), this);
    ok->setObjectName(QStringLiteral("btnOk"));
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    auto* right = new QVBoxLayout;
    right->addLayout(form);
    right->addStretch();
    right->addWidget(ok, 0, Qt::AlignRight);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(picture, 0, Qt::AlignTop);
    layout->addLayout(right);
}

bool TFrmAbout::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonRelease && watched->objectName() == QLatin1String("Image1")) {
        accept();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace kelda::ui
