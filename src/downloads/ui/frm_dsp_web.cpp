#include "downloads/ui/frm_dsp_web.h"

#include "text/cp949.h"
#include "widgets/field_binder.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QStatusBar>
#include <QStringDecoder>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>

namespace kelda::ui {
namespace {

// The page's text in the character set it declares (services here often answer in EUC-KR),
// UTF-8 when it declares none, CP949 when that does not read.
QString pageText(const QByteArray& body)
{
    QStringDecoder decoder = QStringDecoder::decoderForHtml(body);
    if (decoder.isValid()) {
        const QString text = decoder.decode(body);
        if (!decoder.hasError())
            return text;
    }
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8.decode(body);
    return utf8.hasError() ? cp949::decode(body) : text;
}

} // namespace

TFrmDspWeb::TFrmDspWeb(const QString& url, const QByteArray& formData, const QString& header, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmDspWeb"));
    setWindowTitle(url);
    resize(800, 600);
    browser_ = new QTextBrowser(this);
    browser_->setObjectName(QStringLiteral("WebBrowser1"));
    browser_->setOpenLinks(false);
    connect(browser_, &QTextBrowser::anchorClicked, this, &TFrmDspWeb::followLink);

    auto* backButton = makeButton(this, "btnBack", QStringLiteral("뒤로"));
    auto* stopButton = makeButton(this, "btnStop", QStringLiteral("중지"));
    auto* reloadButton = makeButton(this, "btnRefresh", QStringLiteral("새로고침"));
    auto* printButton = makeButton(this, "btnPrint", QStringLiteral("출력"));
    auto* closeButton = makeButton(this, "btnClose", QStringLiteral("닫기"));
    connect(backButton, &QPushButton::clicked, this, &TFrmDspWeb::back);
    connect(stopButton, &QPushButton::clicked, this, &TFrmDspWeb::stop);
    connect(reloadButton, &QPushButton::clicked, this, &TFrmDspWeb::reload);
    connect(printButton, &QPushButton::clicked, this, &TFrmDspWeb::print);
    connect(closeButton, &QPushButton::clicked, this, &TFrmDspWeb::reject);

    auto* statusBar = new QStatusBar(this);
    statusBar->setObjectName(QStringLiteral("StatusBar1"));
    statusBar->setSizeGripEnabled(false);
    status_ = new QLabel(statusBar);
    status_->setObjectName(QStringLiteral("lblStatus"));
    statusBar->addWidget(status_, 1);

    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {backButton, stopButton, reloadButton, printButton})
        buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(closeButton);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addWidget(browser_, 1);
    layout->addWidget(statusBar);

    pending_ = Request{url, formData, header, !formData.isEmpty() || !header.isEmpty()};
}

TFrmDspWeb::~TFrmDspWeb()
{
    delete job_; // stops the transfer and waits for it
}

void TFrmDspWeb::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!started_) {
        started_ = true;
        load(pending_, true);
    }
}

QString TFrmDspWeb::statusText() const
{
    return status_->text();
}

void TFrmDspWeb::load(const Request& request, bool addToHistory)
{
    stop();
    pending_ = request;
    pendingAdds_ = addToHistory;
    auto body = std::make_shared<QByteArray>();
    job_ = new downloads::TransferJob([request, body](const downloads::TransferEvents& e, const std::atomic_bool* halt) {
        if (request.post)
            return downloads::PostForm(request.url, request.form, request.header, downloads::kPageLimit, *body, e, halt);
        return downloads::FetchBytes(request.url, downloads::kPageLimit, *body, e, halt);
    });
    connect(job_, &downloads::TransferJob::status, status_, &QLabel::setText);
    downloads::TransferJob* job = job_;
    connect(job_, &downloads::TransferJob::finished, this, [this, body, job](const downloads::DownloadResult& r) {
        if (job != job_)
            return; // a stopped load
        body_ = *body;
        loaded(r);
    });
    status_->setText(request.url + QStringLiteral(" 여는 중..."));
    job_->start();
}

void TFrmDspWeb::loaded(const downloads::DownloadResult& result)
{
    job_->deleteLater();
    job_ = nullptr;
    if (!result.ok) {
        status_->setText(result.error);
        return;
    }
    if (pendingAdds_)
        history_.append(pending_);
    browser_->setHtml(pageText(body_));
    const QString title = browser_->documentTitle();
    if (!title.isEmpty())
        setWindowTitle(title);
    status_->setText(QStringLiteral("완료"));
}

void TFrmDspWeb::followLink(const QUrl& link)
{
    if (history_.isEmpty())
        return;
    const QUrl resolved = QUrl(history_.last().url).resolved(link);
    if (resolved.scheme() != QLatin1String("http") && resolved.scheme() != QLatin1String("https"))
        return; // mail and other links are not pages of this dialog
    load(Request{resolved.toString(), {}, {}, false}, true);
}

void TFrmDspWeb::back()
{
    // No page to go back to: nothing happens.
    if (history_.size() < 2)
        return;
    history_.removeLast();
    load(history_.last(), false);
}

void TFrmDspWeb::stop()
{
    if (!job_)
        return;
    job_->disconnect(this);
    delete job_; // stops and waits; the page being loaded is not shown
    job_ = nullptr;
    status_->setText(QStringLiteral("중지"));
}

void TFrmDspWeb::reload()
{
    if (!history_.isEmpty())
        load(history_.last(), false);
    else
        load(pending_, true);
}

void TFrmDspWeb::print()
{
    // Nothing loaded: nothing to print, and nothing is said.
    if (history_.isEmpty() || browser_->document()->isEmpty())
        return;
    QPrinter printer;
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() == QDialog::Accepted)
        browser_->print(&printer);
}

void TFrmDspWeb::reject()
{
    stop();
    QDialog::reject();
}

} // namespace kelda::ui
