#include "stock/ui/frm_select_sangpum.h"

#include "stock/stock_codes.h"
#include "stock/ui/stock_widgets.h"
#include "store/connection.h"
#include "store/dm.h"
#include "widgets/messages.h"

#include <QHeaderView>
#include <QVBoxLayout>

namespace kelda::ui {
namespace {

// Columns of the query, in the table's order.
enum Column { Num, ComCode, SangCode, BarCode, SangName, InPay, Danga, DcRate, Jaego, SafeJaego, Prnstatus, ColumnCount };

struct Shown {
    Column column;
    const char* title;
};

} // namespace

TFrmSelectSangpum::TFrmSelectSangpum(QWidget* parent, int purpose, By by, const QString& text) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmSelectSangpum"));
    setWindowTitle(QStringLiteral("상품 선택"));
    grid_ = new QueryGrid(this);
    grid_->setObjectName(QStringLiteral("DBGrid1"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(grid_);
    resize(820, 520);

    const QString field = by == By::Code ? QStringLiteral("SangCode") : QStringLiteral("SangName");
    QString sql = QStringLiteral("SELECT Num, ComCode, SangCode, BarCode, SangName, InPay, Danga, DcRate, Jaego, SafeJaego, "
                                 "Prnstatus FROM Sangpum");
    // A name is also found by its initial consonants; a code by what it contains.
    const store::Condition where = by == By::Code
        ? store::Condition{QStringLiteral("SangCode LIKE :P0 ESCAPE '\\'"), {{QStringLiteral(":P0"), stock::ContainsPattern(text)}}}
        : stock::ProductNameCondition(store::engineOf(Dm->database), text);
    if (!text.isEmpty())
        sql += QStringLiteral(" WHERE ") + where.sql;
    sql += QStringLiteral(" ORDER BY %1, Num").arg(field);
    try {
        Dm->QrTotal->setSql(sql);
        if (!text.isEmpty())
            Dm->QrTotal->setParams(where.binds);
        Dm->QrTotal->open();
    } catch (const StoreError& e) {
        ShowError(parent, e.message());
        return;
    }

    auto* proxy = new ColumnFormatProxy(this);
    proxy->setSourceModel(Dm->DsTotal);
    proxy->setBoolean(Prnstatus);
    proxy->setNumberFormat(DcRate, QStringLiteral(",0.0"));
    grid_->setModel(proxy);
    const QList<Shown> shown = purpose == StockEntry
        ? QList<Shown>{{SangCode, "상품코드"}, {BarCode, "바코드"}, {SangName, "상품명"},
                       {Jaego, "재고"},       {InPay, "입고단가"}, {Prnstatus, "출력"}}
        : QList<Shown>{{SangCode, "상품코드"}, {BarCode, "바코드"}, {SangName, "상품명"},
                       {Jaego, "재고"},       {Danga, "판매단가"}, {DcRate, "할인율"}};
    const QList<int> widths = {6, 10, 20, 4, 6, 4};
    const int unit = grid_->fontMetrics().horizontalAdvance(QStringLiteral("가"));
    for (int c = 0; c < ColumnCount; ++c)
        grid_->setColumnHidden(c, true);
    QHeaderView* header = grid_->horizontalHeader();
    for (int i = 0; i < shown.size(); ++i) {
        const int c = shown[i].column;
        Dm->DsTotal->setHeaderData(c, Qt::Horizontal, QString::fromUtf8(shown[i].title));
        grid_->setColumnHidden(c, false);
        grid_->setColumnWidth(c, unit * widths[i] + 12);
        header->moveSection(header->visualIndex(c), i);
    }
    if (proxy->rowCount() > 0)
        grid_->setCurrentIndex(proxy->index(0, SangCode));
    connect(grid_, &QueryGrid::enterPressed, this, &TFrmSelectSangpum::pick);
    connect(grid_, &QueryGrid::doubleClicked, this, &TFrmSelectSangpum::pick);
    connect(grid_, &QueryGrid::escapePressed, this, &QDialog::reject);
}

void TFrmSelectSangpum::pick()
{
    const QAbstractItemModel* m = grid_->model();
    const QModelIndex current = grid_->currentIndex();
    if (m && m->rowCount() > 0 && current.isValid()) {
        auto v = [&](int column) { return m->index(current.row(), column).data(Qt::EditRole); };
        PickedProduct p;
        p.num = v(Num);
        p.comCode = v(ComCode).toString();
        p.sangCode = v(SangCode).toString();
        p.barCode = v(BarCode).toString();
        p.sangName = v(SangName).toString();
        p.inPay = v(InPay).toDouble();
        p.danga = v(Danga).toDouble();
        p.dcRate = v(DcRate).toDouble();
        p.prnStatus = v(Prnstatus).toBool();
        picked_ = p;
    }
    accept();
}

void TFrmSelectSangpum::done(int result)
{
    grid_->setModel(nullptr);
    Dm->QrTotal->close();
    QDialog::done(result);
}

} // namespace kelda::ui
