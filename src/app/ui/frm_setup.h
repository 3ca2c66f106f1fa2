#pragma once
// "기초설정": the settings row (card reader, point rates, reminders, backup, card title), the
// receipt printer and the update switch.
#include "widgets/field_binder.h"

#include <QDialog>

#include <memory>

class QCheckBox;
class QListWidget;
class QListWidgetItem;

namespace kelda::ui {

class TFrmSetup : public QDialog {
    Q_OBJECT
public:
    explicit TFrmSetup(QWidget* parent = nullptr);

    void apply();

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void togglePrinter(QListWidgetItem* item);

    std::unique_ptr<FieldBinder> binder_;
    QListWidget* printers_;
    QCheckBox* update_;
    bool activated_ = false;
};

} // namespace kelda::ui
