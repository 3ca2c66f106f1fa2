#include "store/settings.h"

#include "platform/ini_file.h"
#include "platform/program_home.h"
#include "store/connection.h"
#include "store/dm.h"
#include "store/schema.h"

#include <QSqlRecord>

namespace kelda::settings {

IniFile keldaIni()
{
    return IniFile(homeFile(QStringLiteral("Kelda.ini")));
}

QString UpdateServerAddress()
{
    QString base = keldaIni().readString(QStringLiteral("Maker"), QStringLiteral("UpdateServer"),
                                         QStringLiteral("https://update.kelda.kr"));
    while (base.endsWith(u'/'))
        base.chop(1);
    return base;
}

QString UpdatePublicKey()
{
    return keldaIni().readString(QStringLiteral("Maker"), QStringLiteral("UpdateKey")).trimmed();
}

int installedVersion(const QString& file)
{
    return keldaIni().readInteger(QStringLiteral("Installed"), file, 0);
}

void setInstalledVersion(const QString& file, int version)
{
    keldaIni().writeInteger(QStringLiteral("Installed"), file, version);
}

int printerIndex()
{
    return keldaIni().readInteger(QStringLiteral("Printer"), QStringLiteral("indx"), 0);
}

void setPrinterIndex(int index)
{
    keldaIni().writeInteger(QStringLiteral("Printer"), QStringLiteral("indx"), index);
}

bool miniPrn()
{
    return keldaIni().readBool(QStringLiteral("MiniPrn"), QStringLiteral("0"), false);
}

void setMiniPrn(bool on)
{
    keldaIni().writeBool(QStringLiteral("MiniPrn"), QStringLiteral("0"), on);
}

int salesChoice()
{
    return keldaIni().readInteger(QStringLiteral("Sales"), QStringLiteral("0"), 1);
}

void setSalesChoice(int choice)
{
    keldaIni().writeInteger(QStringLiteral("Sales"), QStringLiteral("0"), choice);
}

int goFind()
{
    return keldaIni().readInteger(QStringLiteral("GoFind"), QStringLiteral("0"), 0);
}

void setGoFind(int kind)
{
    keldaIni().writeInteger(QStringLiteral("GoFind"), QStringLiteral("0"), kind);
}

bool smtpAllowPlainLogin()
{
    return keldaIni().readInteger(QStringLiteral("SMTP"), QStringLiteral("AllowPlainLogin"), 0) == 1;
}

QStringList smtp()
{
    const IniFile ini = keldaIni();
    QStringList out;
    for (int i = 0; i < 4; ++i)
        out.append(ini.readString(QStringLiteral("SMTP"), QString::number(i)));
    return out;
}

void setSmtp(const QStringList& values)
{
    IniFile ini = keldaIni();
    for (int i = 0; i < 4; ++i)
        ini.writeString(QStringLiteral("SMTP"), QString::number(i), values.value(i));
}

QString smsUserId()
{
    return keldaIni().readString(QStringLiteral("id"), QStringLiteral("0"));
}

void setSmsUserId(const QString& id)
{
    keldaIni().writeString(QStringLiteral("id"), QStringLiteral("0"), id);
}

QString smsTextCallback()
{
    return keldaIni().readString(QStringLiteral("stel"), QStringLiteral("0"));
}

void setSmsTextCallback(const QString& tel)
{
    keldaIni().writeString(QStringLiteral("stel"), QStringLiteral("0"), tel);
}

QString smsVoiceCallback()
{
    return keldaIni().readString(QStringLiteral("ttel"), QStringLiteral("0"));
}

void setSmsVoiceCallback(const QString& tel)
{
    keldaIni().writeString(QStringLiteral("ttel"), QStringLiteral("0"), tel);
}

SuremSender suremSender()
{
    const IniFile ini = keldaIni();
    const QString s = QStringLiteral("SUREM");
    return {ini.readString(s, QStringLiteral("USERID")), ini.readString(s, QStringLiteral("SANGHO")),
            ini.readString(s, QStringLiteral("PHONE1")), ini.readString(s, QStringLiteral("PHONE2")),
            ini.readString(s, QStringLiteral("PHONE3"))};
}

void setSuremSender(const SuremSender& sender)
{
    IniFile ini = keldaIni();
    const QString s = QStringLiteral("SUREM");
    ini.writeString(s, QStringLiteral("USERID"), sender.userId);
    ini.writeString(s, QStringLiteral("SANGHO"), sender.sangho);
    ini.writeString(s, QStringLiteral("PHONE1"), sender.phone1);
    ini.writeString(s, QStringLiteral("PHONE2"), sender.phone2);
    ini.writeString(s, QStringLiteral("PHONE3"), sender.phone3);
}

QPoint suremWindowPosition()
{
    const IniFile ini = keldaIni();
    return {ini.readInteger(QStringLiteral("SUREM"), QStringLiteral("LEFT"), 100),
            ini.readInteger(QStringLiteral("SUREM"), QStringLiteral("TOP"), 150)};
}

void setSuremWindowPosition(const QPoint& position)
{
    IniFile ini = keldaIni();
    ini.writeInteger(QStringLiteral("SUREM"), QStringLiteral("LEFT"), position.x());
    ini.writeInteger(QStringLiteral("SUREM"), QStringLiteral("TOP"), position.y());
}

QString suremUserId()
{
    return keldaIni().readString(QStringLiteral("SUREMID"), QStringLiteral("USERID"));
}

void setSuremUserId(const QString& id)
{
    keldaIni().writeString(QStringLiteral("SUREMID"), QStringLiteral("USERID"), id);
}

QVariantList setupValues(const QStringList& fields)
{
    const TableDef* setup = findTable(QStringLiteral("Setup"));
    QList<const FieldDef*> defs;
    QStringList columns;
    for (const QString& field : fields) {
        const FieldDef* f = setup->field(field);
        if (!f)
            throw StoreError(QStringLiteral("Setup.DB에 %1 항목이 없습니다.").arg(field));
        defs.append(f);
        columns.append(u'"' + f->name + u'"');
    }
    QSqlRecord row;
    if (Dm)
        row = store::fetchFirst(Dm->database,
                                QStringLiteral("SELECT %1 FROM \"Setup\" ORDER BY \"No\" LIMIT 1").arg(columns.join(u',')), {});
    QVariantList out;
    for (int i = 0; i < defs.size(); ++i) {
        const QVariant v = row.isEmpty() ? QVariant() : row.value(i);
        out.append(v.isNull() ? emptyValue(*defs[i]) : v);
    }
    return out;
}

QVariant setupValue(const QString& field)
{
    return setupValues({field}).first();
}

QString setupText(const QString& field)
{
    return setupValue(field).toString();
}

double setupNumber(const QString& field)
{
    return setupValue(field).toDouble();
}

} // namespace kelda::settings
