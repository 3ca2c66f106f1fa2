#pragma once
// The download dialogs: the update utility (TFrmDownload), the help file (TFrmHelpDown) and the
// postal-code table (TFrmZipcodeDownload). Each shows a background picture, the transfer
// display and the button "다운로드"; the transfer runs on a worker thread and the dialog goes on
// answering, its button off until the transfer has ended, so no second one can start meanwhile.
#include "downloads/download.h"

#include <QDialog>

class QPushButton;

namespace kelda::ui {

class TransferView;

class TFrmDownloadBase : public QDialog {
    Q_OBJECT
public:
    TransferView* view() const { return view_; }
    QPushButton* downloadButton() const { return button_; }
    bool transferring() const { return job_ != nullptr; }
    ~TFrmDownloadBase() override; // stops a running transfer and waits for its thread

public slots:
    // Starts the transfer and returns; what follows comes when it ends.
    void download();
    void reject() override;

protected:
    TFrmDownloadBase(const QString& caption, const char* objectName, QWidget* parent);
    void changeEvent(QEvent* event) override;

    // The transfer to run, made on the interface thread; it runs on the worker thread and so
    // holds copies of what it needs, never the dialog.
    virtual downloads::TransferJob::Work transfer() const = 0;
    // After a complete transfer; gives true when the dialog may close.
    virtual bool completed() = 0;
    // After a failed one: the message shown when it was not a redirect.
    virtual QString failureText() const = 0;

private:
    void finish(const downloads::DownloadResult& result);

    TransferView* view_;
    QPushButton* button_;
    downloads::TransferJob* job_ = nullptr;
    bool closeAfterTransfer_ = false;
};

// "유틸리티 다운로드": the update utility, signed by the maker, beside the program.
class TFrmDownload : public TFrmDownloadBase {
    Q_OBJECT
public:
    explicit TFrmDownload(QWidget* parent = nullptr);
    // The utility's file name on this platform ("keldutil.exe" on Windows, "keldutil" here).
    static QString utilityFileName();

protected:
    downloads::TransferJob::Work transfer() const override;
    bool completed() override;
    QString failureText() const override;
};

// "도움말 다운로드": the help file "kelda.chm" beside the program.
class TFrmHelpDown : public TFrmDownloadBase {
    Q_OBJECT
public:
    explicit TFrmHelpDown(QWidget* parent = nullptr);

protected:
    downloads::TransferJob::Work transfer() const override;
    bool completed() override;
    QString failureText() const override;
};

// "우편번호 다운로드": the maker's postal-code table, which replaces the rows of "Zipcode".
class TFrmZipcodeDownload : public TFrmDownloadBase {
    Q_OBJECT
public:
    explicit TFrmZipcodeDownload(QWidget* parent = nullptr);
    // Where the file lands in the data directory before its rows are read.
    static QString downloadedFile();

protected:
    downloads::TransferJob::Work transfer() const override;
    bool completed() override;
    QString failureText() const override;
};

} // namespace kelda::ui
