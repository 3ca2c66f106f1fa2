#include "sales/customer_sheet.h"

#include "store/connection.h"
#include "store/dm.h"
#include "text/format_float.h"

#include <QSqlQuery>

namespace kelda {

namespace {

constexpr double kPaperWidth = 215.9;
constexpr double kPaperHeight = 279.4;
constexpr double kLeft = 15;
constexpr double kRight = kPaperWidth - 15;
constexpr double kTop = 15;
constexpr double kBottom = kPaperHeight - 15;

QString money(double value)
{
    return FormatFloat(QStringLiteral("###,##0;-###,##0"), value);
}

QString number(const QVariant& value)
{
    return value.isNull() ? QString() : money(value.toDouble());
}

struct Column {
    QString title;
    double width;
    int align;
};

const QList<Column>& columns()
{
    static const QList<Column> list = {
        {QStringLiteral("거래일"), 22, Qt::AlignCenter},
        {QStringLiteral("구분"), 12, Qt::AlignCenter},
        {QStringLiteral("매출금액"), 21, Qt::AlignRight | Qt::AlignVCenter},
        {QStringLiteral("할인금액"), 19, Qt::AlignRight | Qt::AlignVCenter},
        {QStringLiteral("현금입금"), 21, Qt::AlignRight | Qt::AlignVCenter},
        {QStringLiteral("카드입금"), 21, Qt::AlignRight | Qt::AlignVCenter},
        {QStringLiteral("미수금액"), 21, Qt::AlignRight | Qt::AlignVCenter},
        {QStringLiteral("내 용"), kRight - kLeft - 137, Qt::AlignLeft | Qt::AlignVCenter},
    };
    return list;
}

QStringList rowTexts(const CustomerSheet::Row& r)
{
    return {r.gDate, r.gjong, money(r.sumPay), money(r.dcPay), money(r.cashPay), money(r.creditPay), money(r.miPay), r.bigo};
}

} // namespace

CustomerSheet ReadCustomerSheet(TDm& dm)
{
    CustomerSheet sheet;
    TableCursor& c = *dm.DbGomast;
    if (c.isEmpty())
        return sheet;
    auto text = [&](const char* field) { return c.text(QLatin1String(field)).trimmed(); };
    auto amount = [&](const char* field) { return number(c.value(QLatin1String(field))); };
    sheet.particulars = {
        {QStringLiteral("고객번호"), text("Gono")},      {QStringLiteral("고객성명"), text("gName")},
        {QStringLiteral("나이"), text("Nai")},           {QStringLiteral("성별"), text("Sex")},
        {QStringLiteral("이동전화"), text("HandPhone")}, {QStringLiteral("자택전화"), text("Tel1")},
        {QStringLiteral("금년생일"), text("YbirthDay")}, {QStringLiteral("금년기념"), text("YMarryDay")},
        {QStringLiteral("매출액"), amount("Outpay")},    {QStringLiteral("적립액"), amount("BonusJanPay")},
        {QStringLiteral("미수금"), amount("MiPay")},     {QStringLiteral("방문"), amount("Incount")},
        {QStringLiteral("등록일"), text("FirstDate")},   {QStringLiteral("최종방문"), text("LastDate")},
        {QStringLiteral("자택주소"), (text("Juso11") + QLatin1Char(' ') + text("Juso12")).trimmed()},
        {QStringLiteral("이메일"), text("Email")},
    };
    sheet.memo = c.text(QStringLiteral("Memo"));
    QSqlQuery q = store::exec(dm.database,
                              QStringLiteral("SELECT GDate, Gjong, SumPay, DcPay, CashPay, CreditPay, MiPay, Bigo FROM Pay "
                                             "WHERE Gono = ? ORDER BY GDate DESC, Num DESC"),
                              {c.text(QStringLiteral("Gono"))});
    while (q.next())
        sheet.rows.append({q.value(0).toString(), q.value(1).toString(), q.value(2).toDouble(), q.value(3).toDouble(),
                           q.value(4).toDouble(), q.value(5).toDouble(), q.value(6).toDouble(), q.value(7).toString()});
    return sheet;
}

print::Document LayoutCustomerSheet(const CustomerSheet& sheet, const QDateTime& printedAt)
{
    print::Document doc;
    doc.paperMm = QSizeF(kPaperWidth, kPaperHeight);
    const print::Font heading{QStringLiteral("굴림"), 16, true};
    const print::Font label{QStringLiteral("굴림"), 9, true};
    const print::Font body{QStringLiteral("굴림"), 9, false};
    const double line = print::lineHeightMm(body) + 1.6;

    doc.pages.append(print::Page{});
    print::Page* page = &doc.pages.last();
    double y = kTop;
    page->ops.append(print::text(QRectF(kLeft, y, kRight - kLeft, 10), QStringLiteral("고객정보 및 거래내역 "), heading,
                                 Qt::AlignHCenter | Qt::AlignVCenter));
    y += 11;
    page->ops.append(print::text(QRectF(kLeft, y, kRight - kLeft, line),
                                 QStringLiteral("출력일시 : ") + printedAt.toString(QStringLiteral("yyyy-MM-dd hh:mm")),
                                 body, Qt::AlignRight | Qt::AlignVCenter));
    y += line + 1;

    // The block: two particulars a line, an address or e-mail alone on its line, then the notes.
    const double blockTop = y;
    const double half = (kRight - kLeft) / 2;
    const double labelWidth = 20;
    y += 1.5;
    int column = 0;
    for (const auto& [title, value] : sheet.particulars) {
        const bool wide = title == QStringLiteral("자택주소") || title == QStringLiteral("이메일");
        if (wide && column == 1) {
            column = 0;
            y += line;
        }
        const double x = kLeft + 2 + column * half;
        const double width = (wide ? kRight - kLeft : half) - labelWidth - 4;
        page->ops.append(print::text(QRectF(x, y, labelWidth, line), title, label));
        page->ops.append(print::text(QRectF(x + labelWidth, y, width, line), value, body));
        column = wide ? 0 : 1 - column;
        if (column == 0)
            y += line;
    }
    if (column == 1)
        y += line;
    const QStringList memoLines = QString(sheet.memo).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).split(u'\n');
    if (!sheet.memo.trimmed().isEmpty()) {
        page->ops.append(print::text(QRectF(kLeft + 2, y, labelWidth, line), QStringLiteral("메모"), label));
        for (const QString& m : memoLines) {
            page->ops.append(print::text(QRectF(kLeft + 2 + labelWidth, y, kRight - kLeft - labelWidth - 4, line), m, body));
            y += line;
        }
    }
    y += 1.5;
    for (const print::DrawOp& edge : {print::line(kLeft, blockTop, kRight, blockTop), print::line(kLeft, y, kRight, y),
                                      print::line(kLeft, blockTop, kLeft, y), print::line(kRight, blockTop, kRight, y)})
        page->ops.append(edge);
    y += 5;

    auto titles = [&] {
        double x = kLeft;
        for (const Column& c : columns()) {
            page->ops.append(print::text(QRectF(x, y, c.width, line), c.title, label, Qt::AlignCenter));
            x += c.width;
        }
        y += line;
        page->ops.append(print::line(kLeft, y, kRight, y, 0.2));
        y += 0.8;
    };
    titles();
    for (const CustomerSheet::Row& r : sheet.rows) {
        if (y + line > kBottom) {
            doc.pages.append(print::Page{});
            page = &doc.pages.last();
            y = kTop;
            titles();
        }
        const QStringList texts = rowTexts(r);
        double x = kLeft;
        for (int i = 0; i < columns().size(); ++i) {
            const Column& c = columns()[i];
            page->ops.append(print::text(QRectF(x + 0.8, y, c.width - 1.6, line), texts[i], body, c.align));
            x += c.width;
        }
        y += line;
    }
    return doc;
}

} // namespace kelda
