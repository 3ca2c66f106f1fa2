#include "store/schema.h"

namespace kelda {
namespace {

constexpr auto A = FieldType::AutoInc;
constexpr auto T = FieldType::Text;
constexpr auto F = FieldType::Float;
constexpr auto I = FieldType::Integer;
constexpr auto L = FieldType::Boolean;
constexpr auto M = FieldType::Memo;
constexpr auto B = FieldType::Blob;
constexpr auto G = FieldType::Graphic;

const QString kMoney = QStringLiteral(",0;-,0");
// A staff member's name, wherever it is kept: the login name, the customer's staff in charge
// and the staff member who consulted.
constexpr int kStaffName = 20;
const QString kRate = QStringLiteral(",0.0");

FieldDef f(const char* name, FieldType type, int width = 0, const char* label = "", QString format = {})
{
    return FieldDef{QString::fromLatin1(name), type, width, QString::fromUtf8(label), std::move(format)};
}

IndexDef ix(const char* name, QStringList fields, QList<bool> descending = {})
{
    return IndexDef{QString::fromLatin1(name), std::move(fields), std::move(descending)};
}

QList<TableDef> buildSchema()
{
    QList<TableDef> t;

    t.append({"Account.DB", "Account",
              {f("Num", A), f("GDate", T, 10), f("GaejungCode", T, 4), f("GaejungName", T, 30),
               f("InOutText", T, 30), f("Inpay", F, 0, "", kMoney), f("Outpay", F, 0, "", kMoney),
               f("Janpay", F, 0, "", kMoney), f("Bigo", T, 30)},
              "Num",
              {ix("iGDate", {"GDate"}), ix("iGaejungCode", {"GaejungCode"})}});

    t.append({"Barcode.Db", "Barcode",
              {f("Num", A), f("Barcode", T, 20), f("Danga", T, 10), f("SangpumName", T, 40), f("pic", G)},
              "Num",
              {}});

    t.append({"Company.DB", "Company",
              {f("Num", A), f("Code", T, 4, "코드"), f("Sangho", T, 40, "상호"), f("SaNo", T, 12, "사업자번호"),
               f("Uptae", T, 30, "업태"), f("Jongmok", T, 30, "종목"), f("CeoName", T, 20, "대표"),
               f("Post", T, 7, "우편번호"), f("Juso1", T, 40, "주소 1"), f("Juso2", T, 40, "주소 2"),
               f("Damdang", T, 20, "담당자"), f("Tel", T, 14, "전화번호"), f("Fax", T, 14, "팩스번호"),
               f("Hp", T, 14, "이동전화"), f("Bank", T, 20, "거래은행"), f("OnlineNo", T, 20, "계좌번호"),
               f("OnlineName", T, 20, "예금주"), f("Memo", B)},
              "Num",
              {ix("ICode", {"Code"}), ix("ISangho", {"Sangho"})}});

    t.append({"Damdang.DB", "Damdang",
              {f("Num", A), f("dName", T, kStaffName, "성명"), f("Passwd", T, 128), f("Level", T, 10, "권한"),
               f("BirthDay", T, 10), f("Em", T, 2), f("YBirthDay", T, 10, "금년생일"), f("Tel1", T, 15, "전화 1"),
               f("Tel2", T, 15, "전화 2"), f("handphone", T, 15, "이동전화")},
              "Num",
              {}});

    t.append({"GaeJung.DB", "GaeJung",
              {f("Num", A), f("GaejungCode", T, 4, "계정코드"), f("GaejungName", T, 30, "계정명"),
               f("Gubun", T, 10, "구분")},
              "Num",
              {ix("iGaejungCode", {"GaejungCode"})}});

    t.append({"Gomast.DB", "Gomast",
              {f("Num", A), f("Gono", T, 10, "고객번호"), f("gName", T, 20, "고객성명"), f("gLevel", T, 10, "등급"),
               f("BirthDay", T, 10, "생년월일"), f("BEm", T, 2), f("YbirthDay", T, 10, "금년생일"),
               f("MarryDay", T, 10), f("MEm", T, 2), f("YMarryDay", T, 10, "금년기념"), f("Sex", T, 2, "성별"),
               f("Nai", I, 0, "나이"), f("Post1", T, 7, "자택우편"), f("Juso11", T, 40), f("Juso12", T, 40),
               f("Tel1", T, 15), f("HandPhone", T, 13), f("Company", T, 30), f("Buseo", T, 30),
               f("Jikwi", T, 20), f("Post2", T, 7), f("Juso21", T, 40), f("Juso22", T, 40), f("Tel2", T, 14),
               f("Fax", T, 14), f("Chuimi", T, 40), f("IssueCnt", I, 0, "", kMoney),
               f("Incount", F, 0, "", kMoney), f("Outpay", F, 0, "", kMoney), f("MiPay", F, 0, "", kMoney),
               f("BonusJanPay", F, 0, "", kMoney), f("FirstDate", T, 10), f("LastDate", T, 10),
               f("Dmyn", T, 8), f("Dmto", T, 4), f("DamdangName", T, kStaffName), f("Email", T, 50), f("Memo", M)},
              "Num",
              {ix("iGono", {"Gono"}), ix("igName", {"gName"})}});

    t.append({"Pay.DB", "Pay",
              {f("Num", A), f("Gjong", T, 10, "구분"), f("Gono", T, 10), f("GDate", T, 10, "거래일"),
               f("GMonth", T, 8), f("GWeek", T, 2, "요일"), f("GTime", T, 5, "시간"), f("SalesCode", T, 14),
               f("InSumPay", F, 0, "원가합계", kMoney), f("SumPay", F, 0, "판매합계", kMoney),
               f("DcPay", F, 0, "할인금액", kMoney), f("CashPay", F, 0, "현금입금", kMoney),
               f("CreditPay", F, 0, "카드입금", kMoney), f("MiPay", F, 0, "미수금액", kMoney),
               f("UsePoint", F, 0, "적립금사용", kMoney), f("BonusPoint", F, 0, "적립금", kMoney),
               f("NetPay", F, 0, "", kMoney), f("Bigo", T, 50, "내용"), f("CardSa", T, 10, "카드사")},
              "Num",
              // The period and settlement reports read the transactions of a span of days.
              {ix("IGono_Gdate", {"Gono", "GDate"}, {false, true}), ix("iGDate", {"GDate"})}});

    t.append({"SalesCode.DB", "SalesCode", {f("Num", A), f("GDate", T, 10), f("Cnt", I)}, "Num",
              {ix("IGdate", {"GDate"})}});

    t.append({"Sales.DB", "Sales",
              {f("Num", A), f("SalesCode", T, 14), f("Gjong", T, 10, "구분"), f("Gono", T, 10, "고객번호"),
               f("GDate", T, 10, "거래일"), f("GMonth", T, 8), f("GWeek", T, 2), f("GTime", T, 5),
               f("SangCode", T, 10, "상품코드"), f("Barcode", T, 20, "바코드"), f("SangName", T, 40, "상품명"),
               f("InPay", F), f("Danga", F, 0, "판매단가"), f("Su", I, 0, "수량"), f("DcPay", F, 0, "할인금액"),
               f("SumPay", F, 0, "합계금액")},
              "Num",
              // A transaction's lines are read and deleted by its code, a customer's with the
              // customer: without these every such step would read all the lines of the years.
              // The period and product reports read the lines of a span of days.
              {ix("iSalesCode", {"SalesCode"}), ix("iGono", {"Gono"}), ix("iGDate", {"GDate"})}});

    t.append({"SalesTmp.DB", "SalesTmp",
              {f("Num", A), f("SangCode", T, 10, "상품코드"), f("BarCode", T, 20, "바코드"),
               f("SangName", T, 40, "상품명"), f("InPay", F, 0, "입고단가", kMoney), f("Danga", F, 0, "판매단가", kMoney),
               f("Su", F, 0, "수량"), f("DcRate", F, 0, "할인율", kRate), f("DcPay", F, 0, "할인금액", kMoney),
               f("SumPay", F, 0, "합계금액", kMoney), f("Prnstatus", L, 0, "출력")},
              "Num",
              {}});

    t.append({"Scedule.DB", "Scedule", {f("SDate", T, 10), f("Memo", B)}, "SDate", {}});

    t.append({"DmList.DB", "DmList",
              {f("Num", A), f("Gono", T, 10), f("gName", T, 20), f("juso1", T, 40), f("juso2", T, 40),
               f("Zipcode", T, 7), f("Hp", T, 14)},
              "Num",
              {}});

    t.append({"SangInOut.DB", "SangInOut",
              {f("Num", A), f("GJong", T, 10), f("ComCode", T, 4), f("GDate", T, 10), f("GWeek", T, 2),
               f("GTime", T, 5), f("SangCode", T, 10), f("Barcode", T, 20), f("SangName", T, 40), f("Danga", F),
               f("Su", F), f("OutPay", F)},
              "Num",
              // The receipt list reads a period, of one supplier or of all.
              {ix("iGDate", {"GDate"}), ix("iComCode_GDate", {"ComCode", "GDate"})}});

    t.append({"Sangpum.DB", "Sangpum",
              {f("Num", A), f("ComCode", T, 4), f("SangCode", T, 10, "상품코드"), f("BarCode", T, 20, "바코드"),
               f("SangName", T, 40, "상품명"), f("InPay", F, 0, "입고단가", kMoney),
               f("Danga", F, 0, "판매단가", kMoney), f("DcRate", F, 0, "할인율", kRate), f("Jaego", I, 0, "재고", kMoney),
               f("SafeJaego", I, 0, "안전재고", kMoney),
               f("Prnstatus", L, 0, "출력")},
              "Num",
              {ix("iSangCode", {"SangCode"}), ix("iBarCode", {"BarCode"}), ix("iSangName", {"SangName"})}});

    t.append({"Saunpum.DB", "Saunpum",
              {f("Num", A), f("SaunCode", T, 6, "사은코드"), f("SaunName", T, 40, "사은품명"),
               f("Point", F, 0, "차감 적립금")},
              "Num",
              {ix("iSaunCode", {"SaunCode"})}});

    t.append({"Setup.DB", "Setup",
              {f("No", A), f("Reader", T, 10), f("Port", T, 4), f("ReadStart", F), f("ReadEnd", F),
               f("CashVIP", F), f("CreditVIP", F), f("CashGOLD", F), f("CreditGOLD", F), f("CashSILVER", F),
               f("CreditSILVER", F), f("EventChk", I), f("BackupDate", T, 10), f("BackupPath", T, 200),
               f("BackupChk", F), f("Title", T, 64)},
              "",
              {}});

    t.append({"Emoticon.DB", "Emoticon", {f("Num", A), f("Gubun", I), f("aText", T, 80)}, "Num", {}});

    t.append({"User.DB", "User",
              {f("No", A), f("Sangho", T, 40), f("SaNo", T, 12), f("Uptae", T, 30), f("Jongmok", T, 30),
               f("Name", T, 10), f("Post", T, 7), f("Juso1", T, 40), f("Juso2", T, 40), f("Juso", T, 26),
               f("Tel", T, 14), f("Fax", T, 14)},
              "",
              {}});

    t.append({"Zipcode.db", "Zipcode",
              {f("Num", A), f("Zipcode", T, 6), f("Sido", T, 4), f("Gugun", T, 15), f("Dong", T, 25),
               f("Ri", T, 30), f("Bunji", T, 20), f("iland", T, 30), f("abulk", T, 30),
               // the road-name address (도로명주소) beside the lot-number fields
               f("Doro", T, 80)},
              "Num",
              {ix("Idong", {"Dong"})}});

    t.append({"Yeyak.DB", "Yeyak",
              {f("Num", A), f("Gono", T, 10, "고객번호"), f("GDate", T, 10, "상담일"), f("Damdang", T, kStaffName, "상담자"),
               f("YDate", T, 10, "예약일"), f("Bigo", T, 255, "내용")},
              "Num",
              {ix("iGono", {"Gono"})}});

    return t;
}

} // namespace

const FieldDef* TableDef::field(const QString& fieldName) const
{
    const int i = fieldIndex(fieldName);
    return i < 0 ? nullptr : &fields[i];
}

int TableDef::fieldIndex(const QString& fieldName) const
{
    for (int i = 0; i < fields.size(); ++i)
        if (fields[i].name.compare(fieldName, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

const QList<TableDef>& schemaTables()
{
    static const QList<TableDef> tables = buildSchema();
    return tables;
}

const TableDef* findTable(const QString& name)
{
    QString bare = name.trimmed();
    if (bare.startsWith(u'"') && bare.endsWith(u'"') && bare.size() >= 2)
        bare = bare.mid(1, bare.size() - 2);
    const qsizetype dot = bare.lastIndexOf(u'.');
    if (dot > 0)
        bare.truncate(dot);
    for (const TableDef& t : schemaTables())
        if (t.name.compare(bare, Qt::CaseInsensitive) == 0)
            return &t;
    return nullptr;
}

const QList<InitialsDef>& initialsColumns()
{
    // The names people look for by typing part of them: customers and products.
    static const QList<InitialsDef> columns = {
        {QStringLiteral("Gomast"), QStringLiteral("gName"), QStringLiteral("gNameCho")},
        {QStringLiteral("Sangpum"), QStringLiteral("SangName"), QStringLiteral("SangNameCho")},
    };
    return columns;
}

QList<InitialsDef> initialsColumnsOf(const TableDef& table)
{
    QList<InitialsDef> out;
    for (const InitialsDef& d : initialsColumns())
        if (d.table.compare(table.name, Qt::CaseInsensitive) == 0)
            out.append(d);
    return out;
}

QVariant emptyValue(const FieldDef& field)
{
    switch (field.type) {
    case FieldType::Text:
    case FieldType::Memo:
        return QString("");
    case FieldType::Boolean:
        return false;
    default:
        return QVariant();
    }
}

} // namespace kelda
