#pragma once
// The web page dialog: posts form data with the given header lines to an address and shows
// the answer. The page is shown by a QTextBrowser (rich text, no scripts) and fetched with
// libcurl on a worker thread, so the dialog needs no web engine; links in the page are
// followed with a GET. Buttons "뒤로", "중지", "새로고침", "출력", "닫기"; the status bar shows
// what is loading. Loading stops when the dialog closes.
#include "downloads/download.h"

#include <QDialog>
#include <QList>

class QLabel;
class QPushButton;
class QTextBrowser;

namespace kelda::ui {

class TFrmDspWeb : public QDialog {
    Q_OBJECT
public:
    // `formData` empty and `header` empty make a plain GET.
    TFrmDspWeb(const QString& url, const QByteArray& formData, const QString& header, QWidget* parent = nullptr);
    ~TFrmDspWeb() override;

    QTextBrowser* browser() const { return browser_; }
    QString statusText() const;
    bool loading() const { return job_ != nullptr; }

public slots:
    void back();
    void stop();
    void reload();
    void print();
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    struct Request {
        QString url;
        QByteArray form;
        QString header;
        bool post = false;
    };
    void load(const Request& request, bool addToHistory);
    void loaded(const downloads::DownloadResult& result);
    void followLink(const QUrl& link);

    QTextBrowser* browser_;
    QLabel* status_;
    QList<Request> history_; // the pages shown, the current one last
    Request pending_;
    bool pendingAdds_ = false;
    QByteArray body_;
    downloads::TransferJob* job_ = nullptr;
    bool started_ = false;
};

} // namespace kelda::ui
