#include "downloads/ui/transfer_view.h"

#include "downloads/download.h"

#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QStatusBar>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>

namespace kelda::ui {
namespace {

// Red for the lines that show ">>" after their first character, blue for the others; the
// selected line white on the selection colour.
class LogDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        const QColor colour = downloads::IsRedLogLine(option->text) ? QColor(Qt::red) : QColor(Qt::blue);
        option->palette.setColor(QPalette::Text, colour);
        option->palette.setColor(QPalette::HighlightedText, Qt::white);
    }
};

// Enough lines to follow a transfer; the oldest go first so a long one cannot fill memory.
constexpr int kMaxLogLines = 5000;

} // namespace

TransferView::TransferView(QWidget* parent) : QWidget(parent)
{
    log_ = new QListWidget(this);
    log_->setObjectName(QStringLiteral("ListBox1"));
    log_->setItemDelegate(new LogDelegate(log_));
    log_->setUniformItemSizes(true);
    bar_ = new QProgressBar(this);
    bar_->setObjectName(QStringLiteral("ProgressBar1"));
    // The maximum is the expected size: 0 until a transfer begins, and 0 when it sends no length.
    bar_->setRange(0, 0);
    bar_->setValue(0);
    bar_->setTextVisible(false);
    statusBar_ = new QStatusBar(this);
    statusBar_->setObjectName(QStringLiteral("StatusBar1"));
    statusBar_->setSizeGripEnabled(false);
    auto* caption = new QLabel(QStringLiteral("상태"), statusBar_);
    caption->setAlignment(Qt::AlignCenter);
    caption->setMinimumWidth(60);
    status_ = new QLabel(statusBar_);
    status_->setObjectName(QStringLiteral("lblStatus"));
    statusBar_->addWidget(caption);
    statusBar_->addWidget(status_, 1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(log_, 1);
    layout->addWidget(bar_);
    layout->addWidget(statusBar_);
}

void TransferView::attach(downloads::TransferJob* job)
{
    using downloads::TransferJob;
    connect(job, &TransferJob::status, this, &TransferView::statusLine);
    connect(job, &TransferJob::sent, this, [this](const QByteArray& d) { data(d, true); });
    connect(job, &TransferJob::received, this, [this](const QByteArray& d) { data(d, false); });
    connect(job, &TransferJob::begun, this, &TransferView::begin);
    connect(job, &TransferJob::progress, this, &TransferView::progress);
    connect(job, &TransferJob::ended, this, &TransferView::end);
}

void TransferView::begin(qint64 expected)
{
    clock_.start();
    meter_.begin(expected);
    // The bar counts in kilobytes when the size does not fit its int.
    bar_->setMaximum(expected > INT_MAX ? static_cast<int>(expected / 1024) : static_cast<int>(expected));
    bar_->setValue(0);
}

void TransferView::progress(qint64 bytesSoFar)
{
    progressAt(bytesSoFar, clock_.isValid() ? clock_.elapsed() : 0);
}

void TransferView::progressAt(qint64 bytesSoFar, qint64 elapsedMs)
{
    status_->setText(meter_.report(bytesSoFar, elapsedMs));
    const qint64 shown = meter_.expected() > INT_MAX ? bytesSoFar / 1024 : bytesSoFar;
    if (bar_->maximum() > 0)
        bar_->setValue(static_cast<int>(std::min<qint64>(shown, bar_->maximum())));
}

void TransferView::end()
{
    status_->setText(QStringLiteral("Transfer Complete."));
    bar_->setValue(0);
    meter_.end();
}

void TransferView::statusLine(const QString& text)
{
    append(text);
    status_->setText(text);
}

void TransferView::data(const QByteArray& bytes, bool sent)
{
    for (const QString& line : downloads::LogLines(bytes, sent))
        append(line);
}

void TransferView::note(const QString& text)
{
    statusLine(text);
}

QString TransferView::status() const
{
    return status_->text();
}

void TransferView::append(const QString& line)
{
    if (log_->count() >= kMaxLogLines)
        delete log_->takeItem(0);
    log_->addItem(line);
    log_->setCurrentRow(log_->count() - 1);
}

} // namespace kelda::ui
