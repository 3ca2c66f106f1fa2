#include "app/settings.h"

#include "app/dm.h"
#include "app/schema.h"
#include "app/store.h"
#include "platform/ini_file.h"
#include "platform/program_home.h"

namespace kelda::settings {

IniFile keldaIni()
{
    return IniFile(homeFile(QStringLiteral("Kelda.ini")));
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

QVariant setupValue(const QString& field)
{
    const TableDef* setup = findTable(QStringLiteral("Setup"));
    const FieldDef* f = setup->field(field);
    if (!f)
        throw StoreError(QStringLiteral("Setup.DB에 %1 항목이 없습니다.").arg(field));
    if (!Dm)
        return emptyValue(*f);
    const QVariant v = store::scalar(Dm->database, QStringLiteral("SELECT \"%1\" FROM \"Setup\" ORDER BY \"No\" LIMIT 1").arg(f->name));
    return v.isNull() ? emptyValue(*f) : v;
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
