#include "cashbook/cash_book_reports.h"

#include "store/connection.h"
#include "text/format_float.h"

#include <QSqlQuery>

#include <algorithm>
#include <functional>

namespace kelda::cashbook {
namespace {

constexpr double kLeft = 14, kRight = 196, kTop = 12, kBottom = 282;
constexpr double kRowMm = 6;
constexpr int kLeftAlign = Qt::AlignLeft | Qt::AlignVCenter;
constexpr int kRightAlign = Qt::AlignRight | Qt::AlignVCenter;
constexpr int kCentre = Qt::AlignCenter;

print::Font font(double size = 9, bool bold = false)
{
    print::Font f;
    f.pointSize = size;
    f.bold = bold;
    return f;
}

struct Column {
    QString title;
    double width;
    int align;
};

struct Cell {
    int from;    // first column
    int to;      // last column it spans
    QString text;
    int align = -1; // the column's when -1
};

// Share of a cell's width the text may fill: what is measured here and what a printer draws
// differ by a hair.
constexpr double kFill = 0.97;
// One line of the report's type.
double lineMm()
{
    return print::lineHeightMm(font(9));
}

// The text in lines no wider than the width: broken after a blank where the line has one,
// else between two characters (Hangul runs on without blanks).
QStringList wrapped(const QString& text, const print::Font& f, double width)
{
    QStringList lines;
    QString line;
    for (const QChar ch : text) {
        if (!line.isEmpty() && print::textWidthMm(f, line + ch) > width) {
            const qsizetype blank = line.lastIndexOf(u' ');
            if (blank > 0 && ch != u' ') {
                lines.append(line.left(blank));
                line = line.mid(blank + 1);
            } else {
                lines.append(line);
                line.clear();
            }
            if (ch == u' ' && line.isEmpty())
                continue;
        }
        line += ch;
    }
    if (!line.isEmpty() || lines.isEmpty())
        lines.append(line);
    return lines;
}

// The font made smaller, half a point at a time, until the text fits the width.
print::Font shrunk(print::Font f, const QString& text, double width)
{
    while (f.pointSize > 4 && print::textWidthMm(f, text) > width)
        f.pointSize -= 0.5;
    return f;
}

// Pages of one report: each opens with the printing date and time at the top left and the
// report's head, then rows of cells under the column titles; a row that does not fit starts a
// new page.
class Pages {
public:
    Pages(const QDateTime& printedAt, QList<Column> columns, std::function<void(Pages&, bool first)> head)
        : printedAt_(printedAt), columns_(std::move(columns)), head_(std::move(head))
    {
    }

    double y = kTop;
    print::Page& page() { return doc_.pages.last(); }

    double x(int column) const
    {
        double at = kLeft;
        for (int i = 0; i < column; ++i)
            at += columns_[i].width;
        return at;
    }
    QRectF rect(int from, int to, double top, double height) const
    {
        return QRectF(x(from) + 1, top, x(to + 1) - x(from) - 2, height);
    }

    void need(double height)
    {
        if (doc_.pages.isEmpty() || y + height > kBottom)
            newPage();
    }

    // Every value prints whole: a text cell wider than its column runs on in more lines (the
    // row grows), an amount or a code too wide gets a smaller type.
    void row(const QList<Cell>& cells, bool bold = false)
    {
        struct Placed {
            QRectF rect;
            QStringList lines;
            print::Font font;
            int align;
        };
        QList<Placed> placed;
        double height = kRowMm;
        for (const Cell& c : cells) {
            Placed p{rect(c.from, c.to, 0, kRowMm), {c.text}, font(9, bold), c.align < 0 ? columns_[c.from].align : c.align};
            const double width = p.rect.width() * kFill;
            if (print::textWidthMm(p.font, c.text) > width) {
                if (p.align & Qt::AlignLeft) {
                    p.lines = wrapped(c.text, p.font, width);
                    height = std::max(height, p.lines.size() * print::lineHeightMm(p.font) + kRowMm - lineMm());
                } else {
                    p.font = shrunk(p.font, c.text, width);
                }
            }
            placed.append(p);
        }
        need(height);
        for (const Placed& p : placed) {
            const double lineH = p.lines.size() == 1 ? kRowMm : print::lineHeightMm(p.font);
            double top = y + (p.lines.size() == 1 ? 0 : (kRowMm - lineMm()) / 2);
            for (const QString& line : p.lines) {
                print::DrawOp op = print::text(QRectF(p.rect.x(), top, p.rect.width(), lineH), line, p.font, p.align);
                op.elide = false; // fitted above: nothing is cut
                page().ops.append(op);
                top += lineH;
            }
        }
        y += height;
    }
    void rule(double pen = 0.1) { page().ops.append(print::line(kLeft, y, kRight, y, pen)); }

    print::Document take()
    {
        if (doc_.pages.isEmpty())
            newPage();
        return std::move(doc_);
    }

private:
    void newPage()
    {
        const bool first = doc_.pages.isEmpty();
        doc_.pages.append(print::Page());
        y = kTop;
        page().ops.append(print::text(QRectF(kLeft, y, 90, 5), printedAt_.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")),
                                      font(8), kLeftAlign));
        y += 6;
        head_(*this, first);
        rule(0.3);
        for (int i = 0; i < columns_.size(); ++i)
            page().ops.append(print::text(rect(i, i, y, kRowMm), columns_[i].title, font(9, true), kCentre));
        y += kRowMm;
        rule(0.3);
    }

    print::Document doc_;
    QDateTime printedAt_;
    QList<Column> columns_;
    std::function<void(Pages&, bool)> head_;
};

// The report's title centred over the page.
void title(Pages& p, const QString& text, double size)
{
    const double h = print::lineHeightMm(font(size, true)) + 2;
    p.page().ops.append(print::text(QRectF(kLeft, p.y, kRight - kLeft, h), text, font(size, true), kCentre));
    p.y += h + 3;
}

QString count(const QString& before, qsizetype n, const QString& after)
{
    return before + QString::number(n) + after;
}

QString textOf(const QSqlQuery& q, int i)
{
    return q.value(i).toString();
}

} // namespace

QString ReportAmount(double value)
{
    return FormatFloat(QStringLiteral(",0;-,0"), value);
}

QString reportCaption(Report report)
{
    switch (report) {
    case Report::CashBook:
        return QStringLiteral("현금출납부");
    case Report::AccountTotals:
        return QStringLiteral("계정별 합계");
    case Report::Ledger:
        return QStringLiteral("계정별 원장");
    }
    return {};
}

QList<CashBookLine> LoadCashBook(const QSqlDatabase& db, const QString& from, const QString& to)
{
    QSqlQuery q = store::exec(db,
                              QStringLiteral("SELECT Num, GDate, GaejungCode, GaejungName, InOutText, Inpay, Outpay, Janpay "
                                             "FROM Account WHERE (GDate >= ?) AND (GDate <= ?) ORDER BY GDate, Num"),
                              {from, to});
    QList<CashBookLine> lines;
    while (q.next())
        lines.append({textOf(q, 1), textOf(q, 2), textOf(q, 3), textOf(q, 4), q.value(5).toDouble(),
                      q.value(6).toDouble(), q.value(7).toDouble()});
    return lines;
}

QList<AccountTotal> LoadAccountTotals(const QSqlDatabase& db, const QString& from, const QString& to)
{
    QSqlQuery q = store::exec(db,
                              QStringLiteral("SELECT GaejungCode, GaejungName, SUM(Inpay) AS InPay, SUM(Outpay) AS OutPay "
                                             "FROM Account WHERE (Account.GDate >= ?) AND (Account.GDate <= ?) "
                                             "GROUP BY GaejungCode, GaejungName ORDER BY GaejungCode, GaejungName"),
                              {from, to});
    QList<AccountTotal> totals;
    while (q.next())
        totals.append({textOf(q, 0), textOf(q, 1), q.value(2).toDouble(), q.value(3).toDouble()});
    return totals;
}

QList<LedgerGroup> LoadLedger(const QSqlDatabase& db, const QString& from, const QString& to)
{
    QSqlQuery q = store::exec(
        db,
        QStringLiteral("SELECT GaeJung.GaejungCode, GaeJung.GaejungName, Account.GDate, Account.InOutText, Account.Inpay, "
                       "Account.Outpay FROM GaeJung INNER JOIN Account ON (GaeJung.GaejungCode = Account.GaejungCode) "
                       "WHERE (Account.GDate >= ?) AND (Account.GDate <= ?) "
                       "ORDER BY GaeJung.GaejungCode, Account.GDate, Account.Num"),
        {from, to});
    QList<LedgerGroup> groups;
    while (q.next()) {
        const QString code = textOf(q, 0);
        if (groups.isEmpty() || groups.last().code != code)
            groups.append({code, textOf(q, 1), {}});
        groups.last().lines.append({textOf(q, 2), textOf(q, 3), q.value(4).toDouble(), q.value(5).toDouble()});
    }
    return groups;
}

print::Document LayoutCashBook(const QList<CashBookLine>& lines, const QDateTime& printedAt)
{
    const QList<Column> columns = {{QStringLiteral("년월일"), 22, kCentre}, {QStringLiteral("계정코드"), 16, kCentre},
                                   {QStringLiteral("계정명"), 28, kLeftAlign}, {QStringLiteral("내용"), 44, kLeftAlign},
                                   {QStringLiteral("수입"), 24, kRightAlign},  {QStringLiteral("지출"), 24, kRightAlign},
                                   {QStringLiteral("잔금"), 24, kRightAlign}};
    Pages pages(printedAt, columns, [](Pages& p, bool first) {
        if (!first) {
            title(p, QStringLiteral("현 금   출 납 부"), 12);
            return;
        }
        // The approval box: four cells to the right of the title for the signatures.
        const double cell = 17, boxLeft = kRight - 4 * cell, headH = 5, signH = 13;
        const double top = p.y;
        p.page().ops.append(print::text(QRectF(kLeft, top, boxLeft - kLeft - 4, headH + signH),
                                        QStringLiteral("현 금   출 납 부"), font(20, true), kCentre));
        const QStringList heads = {QStringLiteral("담당"), QStringLiteral("과장"), QStringLiteral("부장"),
                                   QStringLiteral("사장")};
        for (int i = 0; i <= 4; ++i)
            p.page().ops.append(print::line(boxLeft + i * cell, top, boxLeft + i * cell, top + headH + signH));
        for (double at : {top, top + headH, top + headH + signH})
            p.page().ops.append(print::line(boxLeft, at, kRight, at));
        for (int i = 0; i < 4; ++i)
            p.page().ops.append(print::text(QRectF(boxLeft + i * cell, top, cell, headH), heads[i], font(8), kCentre));
        p.y = top + headH + signH + 4;
    });
    double income = 0, expense = 0;
    for (const CashBookLine& l : lines) {
        pages.row({{0, 0, l.date}, {1, 1, l.code}, {2, 2, l.name}, {3, 3, l.text}, {4, 4, ReportAmount(l.income)},
                   {5, 5, ReportAmount(l.expense)}, {6, 6, ReportAmount(l.balance)}});
        income += l.income;
        expense += l.expense;
    }
    pages.need(kRowMm + 1);
    pages.rule(0.3);
    pages.row({{0, 1, count(QStringLiteral("총 "), lines.size(), QStringLiteral(" 건")), kLeftAlign},
               {3, 3, QStringLiteral("합계"), kCentre},
               {4, 4, ReportAmount(income)},
               {5, 5, ReportAmount(expense)},
               {6, 6, ReportAmount(income - expense)}},
              true);
    pages.rule(0.3);
    return pages.take();
}

print::Document LayoutAccountTotals(const QList<AccountTotal>& totals, const QDateTime& printedAt)
{
    const QList<Column> columns = {{QStringLiteral("계정코드"), 24, kCentre}, {QStringLiteral("계정명"), 50, kLeftAlign},
                                   {QStringLiteral("수입금액"), 36, kRightAlign}, {QStringLiteral("지출금액"), 36, kRightAlign},
                                   {QStringLiteral("잔여금액"), 36, kRightAlign}};
    Pages pages(printedAt, columns, [](Pages& p, bool) { title(p, QStringLiteral("계정별 합계"), 18); });
    double income = 0, expense = 0;
    for (const AccountTotal& t : totals) {
        pages.row({{0, 0, t.code}, {1, 1, t.name}, {2, 2, ReportAmount(t.income)}, {3, 3, ReportAmount(t.expense)},
                   {4, 4, ReportAmount(t.income - t.expense)}});
        income += t.income;
        expense += t.expense;
    }
    pages.need(kRowMm + 1);
    pages.rule(0.3);
    pages.row({{0, 1, count(QStringLiteral("총 "), totals.size(), QStringLiteral(" 건")), kLeftAlign},
               {2, 2, ReportAmount(income)},
               {3, 3, ReportAmount(expense)},
               {4, 4, ReportAmount(income - expense)}},
              true);
    pages.rule(0.3);
    return pages.take();
}

print::Document LayoutLedger(const QList<LedgerGroup>& groups, const QDateTime& printedAt)
{
    const QList<Column> columns = {{QStringLiteral("번호"), 14, kCentre},
                                   {QStringLiteral("년월일"), 24, kCentre},
                                   {QStringLiteral("내용"), 68, kLeftAlign},
                                   {QStringLiteral("수입"), 38, kRightAlign},
                                   {QStringLiteral("지출"), 38, kRightAlign}};
    Pages pages(printedAt, columns, [](Pages& p, bool) { title(p, QStringLiteral("계정별 원장"), 18); });
    const QString amount = QStringLiteral(",0");
    qsizetype all = 0;
    double income = 0, expense = 0;
    for (const LedgerGroup& g : groups) {
        // A group head does not stand alone at the foot of a page.
        pages.need(2 * kRowMm);
        pages.row({{0, 4, QStringLiteral("계정코드: ") + g.code + QStringLiteral("    계정명: ") + g.name, kLeftAlign}},
                  true);
        int n = 0;
        double groupIn = 0, groupOut = 0;
        for (const LedgerLine& l : g.lines) {
            ++n;
            ++all;
            groupIn += l.income;
            groupOut += l.expense;
            pages.row({{0, 0, QString::number(n)}, {1, 1, l.date}, {2, 2, l.text}, {3, 3, ReportAmount(l.income)},
                       {4, 4, ReportAmount(l.expense)}});
        }
        income += groupIn;
        expense += groupOut;
        pages.row({{0, 0, QStringLiteral("소계"), kCentre},
                   {1, 2, count(QStringLiteral(" 소계 "), n, QStringLiteral(" 건 ")), kLeftAlign},
                   {3, 3, QStringLiteral("수입소계 ") + FormatFloat(amount, groupIn)},
                   {4, 4, QStringLiteral("지출소계 ") + FormatFloat(amount, groupOut)}},
                  true);
        pages.rule();
    }
    pages.need(kRowMm + 1);
    pages.rule(0.3);
    pages.row({{0, 0, QStringLiteral("총계"), kCentre},
               {1, 2, count(QStringLiteral("총 "), all, QStringLiteral(" 건 ")), kLeftAlign},
               {3, 3, QStringLiteral("수입합계 ") + ReportAmount(income)},
               {4, 4, QStringLiteral("지출합계 ") + ReportAmount(expense)}},
              true);
    pages.rule(0.3);
    return pages.take();
}

print::Document BuildReport(const QSqlDatabase& db, Report report, const QString& from, const QString& to,
                            const QDateTime& printedAt)
{
    switch (report) {
    case Report::CashBook:
        return LayoutCashBook(LoadCashBook(db, from, to), printedAt);
    case Report::AccountTotals:
        return LayoutAccountTotals(LoadAccountTotals(db, from, to), printedAt);
    case Report::Ledger:
        return LayoutLedger(LoadLedger(db, from, to), printedAt);
    }
    return {};
}

} // namespace kelda::cashbook
