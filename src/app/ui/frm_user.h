#pragma once
// "사용자 정보": the shop's identity, the first row of User.DB.
#include "widgets/field_binder.h"

#include <QDialog>

#include <memory>

namespace kelda::ui {

class TFrmUser : public QDialog {
    Q_OBJECT
public:
    explicit TFrmUser(QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void beginEdit();
    void apply();

    std::unique_ptr<FieldBinder> binder_;
};

} // namespace kelda::ui
