// Rules of the program frame without a window: access levels, the backup reminder, the update
// question, the seller file, INI files and the version text.
#include "app/frame.h"
#include "platform/ini_file.h"
#include "platform/program_home.h"
#include "staff/session.h"
#include "store/connection.h"
#include "store/settings.h"
#include "store_fixture.h"
#include "temp_home.h"
#include "text/text_utils.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace kelda;
using kelda::test::TempHome;

TEST(AccessLevel, MenuItemsEachLevelMayNotUse)
{
    const QStringList restricted = {"menuImport", "menuAccount", "menuCompany", "menuSetup",
                                    "menuRestore", "menuReport1", "menuReport2", "menuDataImport"};
    EXPECT_EQ(DisabledMenuItems(level::Restricted), restricted);
    const QStringList denied = DisabledMenuItems(level::Denied);
    EXPECT_EQ(denied.size(), 17);
    for (const char* item : {"menuSales", "menuSangpum", "menuAbout", "menuUser", "menuSchecdule", "menuDataImport"})
        EXPECT_TRUE(denied.contains(item)) << item;
    EXPECT_TRUE(DisabledMenuItems(level::Master).isEmpty());
    EXPECT_TRUE(DisabledMenuItems(QStringLiteral("아무거나")).isEmpty());
    // Never taken away by any level.
    for (const QString& lvl : {level::Master, level::Restricted, level::Denied})
        for (const char* item : {"menuLogoff", "menuQuit", "menuBackup", "menuDataRebuild", "menuEventDay",
                                 "menuHelp", "menuUtilDown", "menuZipcodeDown"})
            EXPECT_TRUE(MayUse(lvl, item)) << item;
    EXPECT_FALSE(MayUse(level::Restricted, "menuAccount"));
    EXPECT_TRUE(MayUse(level::Restricted, "menuSales"));
}

TEST(BackupReminder, DueByDistanceInWholeDaysEitherWay)
{
    const QDate today(2026, 12, 15);
    struct Case {
        QString backupDate;
        double backupChk;
        bool due;
    };
    const Case cases[] = {
        {"2026-12-15", 0, true},  // 0 offers it at every close
        {"2026-12-09", 7, false}, // six days
        {"2026-12-08", 7, true},  // seven days
        {"2026-12-23", 7, true},  // eight days ahead counts too
        {"2026-12-20", 7, false},
        {"", 7, false},           // empty counts as today
        {"", 0, true},
        {"2026-12-09", 6.6, false}, // the interval is rounded: 7
    };
    for (const Case& c : cases)
        EXPECT_EQ(BackupDue(today, c.backupDate, c.backupChk), c.due)
            << c.backupDate.toStdString() << " chk " << c.backupChk;
}

TEST(BackupReminder, OffersTheBackupWhenDueAndLeavesTheDateToIt)
{
    kelda::test::StoreFixture f;
    TableCursor& setup = *f.dm().DbSetUp;
    const QDate today(2031, 7, 14);
    setup.edit();
    setup.setValue("BackupChk", 7.0);
    setup.setValue("BackupDate", DateText(today.addDays(-6)));
    setup.post();
    int offered = 0;
    EXPECT_FALSE(BackupReminder(setup, today, [&] { ++offered; }));
    EXPECT_EQ(offered, 0);
    EXPECT_EQ(setup.text("BackupDate"), DateText(today.addDays(-6)));

    setup.edit();
    setup.setValue("BackupDate", DateText(today.addDays(-7)));
    setup.post();
    EXPECT_TRUE(BackupReminder(setup, today, [&] { ++offered; }));
    EXPECT_EQ(offered, 1);
    // The date is the automatic backup's to set, once its archive is made.
    EXPECT_EQ(store::scalar(f.db(), "SELECT BackupDate FROM Setup").toString(), DateText(today.addDays(-7)));
}

TEST(AutoUpdate, AskedOnceThenRemembered)
{
    TempHome home;
    IniFile ini(home.file("Kelda.ini"));
    int asked = 0;
    EXPECT_TRUE(AutoUpdateWanted(ini, [&] { ++asked; return true; }));
    EXPECT_EQ(ini.readInteger("UPDATE", "AUTO", -1), 1);
    EXPECT_TRUE(AutoUpdateWanted(ini, [&] { ++asked; return false; }));
    EXPECT_EQ(asked, 1);

    WriteAutoUpdate(ini, false);
    EXPECT_FALSE(AutoUpdateWanted(ini, [&] { ++asked; return true; }));
    EXPECT_EQ(asked, 1);

    IniFile other(home.file("Other.ini"));
    EXPECT_FALSE(AutoUpdateWanted(other, [] { return false; }));
    EXPECT_EQ(other.readInteger("UPDATE", "AUTO", -1), 0);
}

TEST(Network, AddressOtherThanLoopbackIsNeeded)
{
    EXPECT_FALSE(HasNetworkAddress(QStringList{}));
    EXPECT_FALSE(HasNetworkAddress(QStringList{"127.0.0.1"}));
    EXPECT_FALSE(HasNetworkAddress(QStringList{"192.168.0.7", "127.0.0.1"})) << "the last address decides";
    EXPECT_TRUE(HasNetworkAddress(QStringList{"127.0.0.1", "10.1.2.3"}));
}

TEST(SalesInfo, DefaultsAndPartialFile)
{
    TempHome home;
    SalesInfo d = ReadSalesInfo();
    EXPECT_EQ(d.Name, QStringLiteral("타빅시스템"));
    EXPECT_FALSE(d.Tel.isEmpty());
    EXPECT_FALSE(d.Home.isEmpty());
    EXPECT_FALSE(d.Email.isEmpty());

    QFile f(home.file("SaleInfo.ini"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[SalesInfo]\r\nName=Nurimo\r\n");
    f.close();
    const SalesInfo s = ReadSalesInfo();
    EXPECT_EQ(s.Name, "Nurimo");
    EXPECT_EQ(s.Tel, d.Tel);
    EXPECT_EQ(s.Home, d.Home);
    EXPECT_EQ(s.Email, d.Email);
    EXPECT_EQ(Seller.Name, "Nurimo");
}

TEST(IniFiles, CaseInsensitiveKeysKeptLinesAndBrokenFiles)
{
    TempHome home;
    const QString path = home.file("Kelda.ini");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // A hand-edited file from a Korean Windows: CP949 bytes, comments, odd spacing.
    f.write("; shop settings\r\n[Printer]\r\n indx = 3 \r\n[SMTP]\r\n0=mail.shop.kr\r\n2=\xC8\xAB\xB1\xE6\xB5\xBF\r\n");
    f.close();
    IniFile ini(path);
    EXPECT_EQ(ini.readInteger("printer", "INDX", 0), 3);
    EXPECT_EQ(ini.readString("SMTP", "2"), QStringLiteral("홍길동"));
    EXPECT_EQ(ini.readInteger("Printer", "missing", 7), 7);
    EXPECT_TRUE(ini.writeInteger("printer", "indx", 1));
    EXPECT_TRUE(ini.writeString("GoFind", "0", "2"));
    EXPECT_EQ(ini.readInteger("Printer", "indx", 0), 1);
    EXPECT_EQ(ini.readString("SMTP", "0"), "mail.shop.kr");
    EXPECT_EQ(ini.readString("SMTP", "2"), QStringLiteral("홍길동"));
    EXPECT_EQ(ini.readInteger("GoFind", "0", 0), 2);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().startsWith("; shop settings")) << "comments survive a write";
    f.close();

    // Binary junk and a directory in place of the file read as empty: every key its default.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray("\x00\xFF\xFE[=]\x01\x02=\n[[[", 14));
    f.close();
    EXPECT_EQ(IniFile(path).readInteger("UPDATE", "AUTO", -1), -1);
    QDir().mkpath(home.file("Dir.ini"));
    IniFile dir(home.file("Dir.ini"));
    EXPECT_EQ(dir.readString("A", "B", "d"), "d");
    EXPECT_FALSE(dir.writeString("A", "B", "x"));
}

TEST(Frame, VersionTextAndProgramCopy)
{
    EXPECT_TRUE(QRegularExpression("^\\d+\\.\\d+\\.\\d+\\.\\d+$").match(ProgramVersionText()).hasMatch())
        << ProgramVersionText().toStdString();

    TempHome home;
    QFile exe(home.file("kelda.bin"));
    ASSERT_TRUE(exe.open(QIODevice::WriteOnly));
    exe.write("new program");
    exe.close();
    QDir().mkpath(home.file("backup"));
    QFile old(home.file("backup/kelda.bin"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("older copy");
    old.close();
    ASSERT_TRUE(SaveProgramCopy(home.path(), "kelda.bin"));
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), "new program");
}

TEST(Settings, KeldaIniDefaultsRoundTripAndTheSettingsRowReadNow)
{
    kelda::test::StoreFixture f;
    EXPECT_EQ(settings::printerIndex(), 0);
    EXPECT_FALSE(settings::miniPrn());
    EXPECT_EQ(settings::salesChoice(), 1);
    EXPECT_EQ(settings::goFind(), 0);
    EXPECT_EQ(settings::smtp(), QStringList({"", "", "", ""}));
    EXPECT_EQ(settings::suremWindowPosition(), QPoint(100, 150));
    EXPECT_TRUE(settings::smsUserId().isEmpty());

    settings::setPrinterIndex(3);
    settings::setMiniPrn(true);
    settings::setSalesChoice(2);
    settings::setSmtp({"mail.shop.kr", "shop", "행복마트", "shop@shop.kr"});
    settings::setSuremSender({"id1", "행복마트", "02", "123", "4567"});
    settings::setSuremWindowPosition({300, 40});
    EXPECT_EQ(settings::printerIndex(), 3);
    EXPECT_TRUE(settings::miniPrn());
    EXPECT_EQ(settings::salesChoice(), 2);
    EXPECT_EQ(settings::smtp().at(2), QStringLiteral("행복마트"));
    EXPECT_EQ(settings::suremSender().phone3, "4567");
    EXPECT_EQ(settings::suremWindowPosition(), QPoint(300, 40));

    EXPECT_EQ(settings::setupNumber("ReadEnd"), 5.0);
    f.sql("UPDATE Setup SET ReadEnd = 7");
    EXPECT_EQ(settings::setupNumber("ReadEnd"), 7.0) << "no cached copy of the row";
    EXPECT_THROW(settings::setupValue("NoSuchField"), StoreError);
}
