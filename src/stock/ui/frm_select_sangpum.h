#pragma once
// "상품 선택": the product picker of the stock receipt entry (purpose 1) and the sale entry
// (purpose 2), over all products or those whose code or name contains a text.
#include "stock/stock_codes.h"

#include <QDialog>
#include <QVariant>

#include <optional>

namespace kelda::ui {

class QueryGrid;

// What the picker hands to the entry dialog.
using PickedProduct = stock::ProductInfo;

class TFrmSelectSangpum : public QDialog {
    Q_OBJECT
public:
    enum Purpose { StockEntry = 1, SalesEntry = 2 };
    enum class By { Code, Name };

    // An empty text lists every product; the list is ordered by the field searched.
    TFrmSelectSangpum(QWidget* parent, int purpose, By by, const QString& text);

    std::optional<PickedProduct> picked() const { return picked_; }
    void done(int result) override;

private:
    void pick();

    QueryGrid* grid_;
    std::optional<PickedProduct> picked_;
};

} // namespace kelda::ui
