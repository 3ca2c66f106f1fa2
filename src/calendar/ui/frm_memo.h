#pragma once
// TFrmMemo ("메모"): the memo of one day in a multi-line box; "확인" keeps it, "취소", Esc and
// Alt+Enter in the box close without keeping it.
#include <QDialog>
#include <QStringList>

class QPlainTextEdit;

namespace kelda::ui {

class TFrmMemo : public QDialog {
    Q_OBJECT
public:
    explicit TFrmMemo(const QStringList& lines, QWidget* parent = nullptr);
    ~TFrmMemo() override;
    QStringList lines() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPlainTextEdit* memo_;
};

} // namespace kelda::ui
