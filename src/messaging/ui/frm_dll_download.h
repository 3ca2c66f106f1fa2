#pragma once
// "DLL 다운받기": fetches a missing service library (and its companion files) from the maker's
// server into the program home. Each file must be listed under its name in the maker's signed
// list of files and match its entry there (size, SHA-256, a version not lower than the one
// installed); only then does it replace its namesake, and a file that fails is discarded with a
// message. The dialog closes with OK
// after "DLL 전송받기" has run, whatever came of it: the opener then tries its library again.
//
// The transfer runs on a worker thread; the progress bar moves and the window answers meanwhile.
#include "downloads/download.h"

#include <QDialog>
#include <QList>
#include <QPair>

class QProgressBar;
class QPushButton;

namespace kelda::messaging {
class SuremLibrary;
class XroshotGateway;
}

namespace kelda::ui {

class TFrmDllDownLoad : public QDialog {
    Q_OBJECT
public:
    explicit TFrmDllDownLoad(QWidget* parent = nullptr);

    // The path on the maker's server ("/upfile/x_msggate_r.dll") and the file name in the
    // program home; companions are fetched after it the same way.
    void setSource(const QString& serverPath, const QString& localFile);
    void addCompanion(const QString& serverPath, const QString& localFile);

    QProgressBar* bar() const { return bar_; }

    void btnOkClick();
    void reject() override;

private:
    // Fetches one signed file; gives the message for a failure, empty when saved.
    QString fetch(const QString& serverPath, const QString& localFile);

    QList<QPair<QString, QString>> files_;
    QProgressBar* bar_;
    QPushButton* button_;
    downloads::TransferJob* job_ = nullptr;
};

// Loads the Xroshot library into the gateway; when it is missing or unusable offers the
// download dialog (the reason shown first for a file that is there but unusable) and, after OK,
// tries once more. True when loaded.
bool LoadGateway(QWidget* owner, messaging::XroshotGateway& gateway);

// Loads the Surem library; when it is missing or unusable offers the download of the library
// alone and, after OK, tries once more. True when loaded; otherwise why says what failed.
bool LoadSuremLibrary(QWidget* owner, messaging::SuremLibrary& library, QString* why);

} // namespace kelda::ui
