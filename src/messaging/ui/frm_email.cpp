#include "messaging/ui/frm_email.h"

#include "analysis/recipients.h"
#include "platform/ini_file.h"
#include "platform/program_home.h"
#include "store/settings.h"
#include "text/text_utils.h"
#include "widgets/dialog_keys.h"
#include "widgets/field_binder.h"
#include "widgets/messages.h"

#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace kelda::ui {
namespace {

QString iniPath()
{
    return homeFile(QStringLiteral("Kelda.ini"));
}

} // namespace

TFrmEmail::TFrmEmail(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("이메일 발송"));
    setObjectName(QStringLiteral("FrmEmail"));

    grid_ = named(new QTableWidget(0, 4, this), "AdvGrid");
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->verticalHeader()->hide();
    grid_->horizontalHeader()->setStretchLastSection(true);
    auto* readButton = named(new QPushButton(QStringLiteral("명단 읽기"), this), "btnRead");
    auto* allButton = named(new QPushButton(QStringLiteral("모두선택"), this), "btnAllSelect");
    auto* noneButton = named(new QPushButton(QStringLiteral("선택해제"), this), "btnSelectCancel");
    count_ = named(new QLabel(this), "dspSu");
    progress_ = named(new QProgressBar(this), "ProgressBar1");
    auto* listPage = new QWidget(this);
    auto* listTop = new QHBoxLayout;
    for (QPushButton* b : {readButton, allButton, noneButton}) listTop->addWidget(b);
    listTop->addWidget(new QLabel(QStringLiteral("전체 발송할 인원 :"), this));
    listTop->addWidget(count_);
    listTop->addWidget(progress_, 1);
    auto* listLayout = new QVBoxLayout(listPage);
    listLayout->addLayout(listTop);
    listLayout->addWidget(grid_, 1);

    delivered_ = named(new QPlainTextEdit(this), "Memo1");
    failed_ = named(new QPlainTextEdit(this), "Memo2");
    for (QPlainTextEdit* memo : {delivered_, failed_}) memo->setReadOnly(true);
    auto* tabs = new QTabWidget(this);
    tabs->addTab(listPage, QStringLiteral("발송 예정 명단"));
    tabs->addTab(delivered_, QStringLiteral("성공명단"));
    tabs->addTab(failed_, QStringLiteral("실패 명단"));

    slots_ = named(new QTreeWidget(this), "ListView1");
    slots_->setRootIsDecorated(false);
    slots_->setHeaderLabels({QStringLiteral("Email Address"), QStringLiteral("Error Notes"),
                             QStringLiteral("no"), QStringLiteral("Tick")});
    waiting_ = named(new QPlainTextEdit(this), "Memo3");
    log_ = named(new QPlainTextEdit(this), "Memo5");
    for (QPlainTextEdit* memo : {waiting_, log_}) memo->setReadOnly(true);

    subject_ = named(new QLineEdit(this), "EditSubject");
    files_ = named(new QPlainTextEdit(this), "Memo6");
    files_->setMaximumHeight(files_->fontMetrics().height() * 4);
    auto* addFileButton = named(new QPushButton(QStringLiteral("첨부..."), this), "btnAddfFile");
    body_ = named(new QPlainTextEdit(this), "Memo4");
    contentType_ = named(new QComboBox(this), "edtContentType");
    contentType_->addItems({QStringLiteral("HTML"), QStringLiteral("Text")});
    header_ = named(new QLineEdit(this), "EditHeader");
    from_ = named(new QLineEdit(this), "EditFrom");
    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(files_, 1);
    fileRow->addWidget(addFileButton, 0, Qt::AlignTop);
    auto* mailForm = new QFormLayout;
    mailForm->addRow(QStringLiteral("메일 제목"), subject_);
    mailForm->addRow(QStringLiteral("파일 첨부"), fileRow);
    mailForm->addRow(QStringLiteral("본문 형식"), contentType_);
    mailForm->addRow(QStringLiteral("본문 내용 작성"), body_);
    mailForm->addRow(QStringLiteral("보낸 사람"), header_);
    mailForm->addRow(QStringLiteral("보낸 메일"), from_);

    smtp_ = named(new QLineEdit(this), "edtSmtp");
    userId_ = named(new QLineEdit(this), "edtUserID");
    password_ = named(new QLineEdit(this), "edtPassword");
    password_->setEchoMode(QLineEdit::Password);
    auto* account = new QGroupBox(QStringLiteral("SMTP 계정 설정"), this);
    auto* accountForm = new QFormLayout(account);
    accountForm->addRow(QStringLiteral("SMTP 계정"), smtp_);
    accountForm->addRow(QStringLiteral("아이디"), userId_);
    accountForm->addRow(QStringLiteral("패스워드"), password_);

    send_ = named(new QPushButton(QStringLiteral("발송"), this), "btnSend");
    auto* abortButton = named(new QPushButton(QStringLiteral("중지"), this), "btnAbort");
    auto* closeButton = named(new QPushButton(QStringLiteral("닫기"), this), "Button1");
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    for (QPushButton* b : {send_, abortButton, closeButton}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }

    auto* right = new QVBoxLayout;
    right->addLayout(mailForm, 1);
    right->addWidget(account);
    auto* top = new QHBoxLayout;
    top->addWidget(tabs, 3);
    top->addLayout(right, 2);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(slots_, 3);
    bottom->addWidget(waiting_, 1);
    bottom->addWidget(log_, 2);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top, 3);
    layout->addLayout(bottom, 2);
    layout->addLayout(buttons);
    resize(1100, 690); // with its title bar above a task bar on 1366 x 768
    // Enter walks the one-line inputs; the memos keep Enter for their line breaks.
    (new DialogKeys(this))->setOrder({subject_, contentType_, header_, from_, smtp_, userId_, password_});

    connect(readButton, &QPushButton::clicked, this, &TFrmEmail::btnReadClick);
    connect(allButton, &QPushButton::clicked, this, &TFrmEmail::btnAllSelectClick);
    connect(noneButton, &QPushButton::clicked, this, &TFrmEmail::btnSelectCancelClick);
    connect(addFileButton, &QPushButton::clicked, this, &TFrmEmail::addFile);
    connect(send_, &QPushButton::clicked, this, &TFrmEmail::btnSendClick);
    connect(abortButton, &QPushButton::clicked, this, &TFrmEmail::btnAbortClick);
    connect(closeButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(&run_, &messaging::EmailRun::slotChanged, this, &TFrmEmail::showSlot);
    connect(&run_, &messaging::EmailRun::listsChanged, this, &TFrmEmail::showLists);
    connect(&run_, &messaging::EmailRun::finished, this, &TFrmEmail::runFinished);

    body_->clear();
}

void TFrmEmail::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (activated_) return;
    activated_ = true;
    IniFile ini(iniPath());
    if (!ini.exists()) return;
    const QString section = QStringLiteral("SMTP");
    smtp_->setText(ini.readString(section, QStringLiteral("0")));
    userId_->setText(ini.readString(section, QStringLiteral("1")));
    header_->setText(ini.readString(section, QStringLiteral("2")));
    from_->setText(ini.readString(section, QStringLiteral("3")));
}

void TFrmEmail::done(int result)
{
    // The password is kept for this opening only, never written.
    IniFile ini(iniPath());
    const QString section = QStringLiteral("SMTP");
    ini.writeString(section, QStringLiteral("0"), smtp_->text());
    ini.writeString(section, QStringLiteral("1"), userId_->text());
    ini.writeString(section, QStringLiteral("2"), header_->text());
    ini.writeString(section, QStringLiteral("3"), from_->text());
    if (run_.running()) run_.abort();
    analysis::ClearHandedRecipients();
    QDialog::done(result);
}

void TFrmEmail::btnReadClick()
{
    grid_->setHorizontalHeaderLabels({QStringLiteral("순번"), QStringLiteral("선택"),
                                      QStringLiteral("성명"), QStringLiteral("이메일")});
    const QList<analysis::Recipient>& recipients = analysis::HandedRecipients();
    if (recipients.isEmpty()) return;
    progress_->setRange(0, int(recipients.size()));
    progress_->setValue(0);
    grid_->setRowCount(0);
    int added = 0;
    for (int i = 0; i < recipients.size(); ++i) {
        const analysis::Recipient& r = recipients[i];
        if (IsValidEmail(r.email)) {
            grid_->insertRow(added);
            grid_->setItem(added, 0, new QTableWidgetItem(QString::number(added + 1)));
            auto* check = new QTableWidgetItem;
            check->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
            check->setCheckState(Qt::Checked);
            grid_->setItem(added, 1, check);
            grid_->setItem(added, 2, new QTableWidgetItem(r.gName.isEmpty() ? QStringLiteral("없음") : r.gName));
            grid_->setItem(added, 3, new QTableWidgetItem(r.email));
            ++added;
        }
        progress_->setValue(i + 1);
    }
    count_->setText(QLocale(QLocale::Korean).toString(added));
}

void TFrmEmail::checkAll(bool checked)
{
    for (int row = 0; row < grid_->rowCount(); ++row)
        grid_->item(row, 1)->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

void TFrmEmail::addFile()
{
    const QString path = QFileDialog::getOpenFileName(this, QString(), QString(), QStringLiteral("All Files (*)"));
    if (!path.isEmpty()) files_->appendPlainText(path);
}

void TFrmEmail::btnSendClick()
{
    QStringList recipients;
    for (int row = 0; row < grid_->rowCount(); ++row)
        if (grid_->item(row, 1)->checkState() == Qt::Checked) recipients << grid_->item(row, 3)->text();
    count_->setText(QLocale(QLocale::Korean).toString(recipients.size()));
    messaging::MailContent content;
    content.senderName = header_->text();
    content.senderAddress = from_->text();
    content.subject = subject_->text();
    content.body = body_->toPlainText();
    content.html = contentType_->currentText() == QLatin1String("HTML");
    for (const QString& line : files_->toPlainText().split('\n'))
        if (!line.trimmed().isEmpty()) content.attachments << line.trimmed();
    const QString refusal = run_.start(
        recipients, {smtp_->text(), userId_->text(), password_->text(), settings::smtpAllowPlainLogin()}, content);
    if (!refusal.isEmpty()) {
        if (!run_.startFailed()) {
            ShowMessage(this, refusal);
            return;
        }
        // The kit would not start: its reason first, then the run ends as at its end.
        ShowError(this, refusal);
        runFinished();
        return;
    }
    send_->setEnabled(false);
    slots_->clear();
    for (int i = 0; i < run_.connections().size(); ++i) {
        new QTreeWidgetItem(slots_);
        showSlot(i);
    }
    showLists();
}

void TFrmEmail::btnAbortClick()
{
    run_.abort();
}

void TFrmEmail::showSlot(int slot)
{
    QTreeWidgetItem* item = slots_->topLevelItem(slot);
    if (!item || slot >= run_.connections().size()) return;
    const messaging::EmailSlot& s = run_.connections()[slot];
    item->setText(0, s.address);
    item->setText(1, s.state);
    item->setText(2, s.no);
    item->setText(3, s.tick);
}

void TFrmEmail::showLists()
{
    waiting_->setPlainText(run_.waiting().join('\n'));
    delivered_->setPlainText(run_.delivered().join('\n'));
    failed_->setPlainText(run_.failed().join('\n'));
    log_->setPlainText(run_.log().join('\n'));
}

void TFrmEmail::runFinished()
{
    send_->setEnabled(true);
    showLists();
    if (!run_.notice().isEmpty()) ShowError(this, run_.notice());
    ShowMessage(this, QStringLiteral("메일을 모두 발송 하였습니다.!"));
}

} // namespace kelda::ui
