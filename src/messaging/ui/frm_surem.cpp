#include "messaging/ui/frm_surem.h"

#include "analysis/recipients.h"
#include "messaging/phrase_book.h"
#include "messaging/surem_run.h"
#include "messaging/ui/emoticon_palette.h"
#include "messaging/ui/frm_dll_download.h"
#include "messaging/ui/surem_controls.h"
#include "store/dm.h"
#include "store/settings.h"
#include "store/sql_query.h"
#include "store/store_error.h"
#include "text/clock.h"
#include "widgets/dialog_keys.h"
#include "widgets/field_binder.h"
#include "widgets/messages.h"

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSaveFile>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace kelda::ui {
namespace {

enum Column { ColNum, ColCheck, ColName, ColPhone1, ColPhone2, ColPhone3, ColBirthday, ColAnniversary, ColResult };

const QList<QStringList>& paletteCells()
{
    static const QList<QStringList> cells = {
        {"성명", "생일", "기념", "예약", "『", "』", "※", "☆", "★", "→", "←"},
        {"◁", "◀", "▷", "▶", "♡", "♥", "♧", "◈", "▣", "♨", "☏"},
        {"☎", "☜", "☞", "↑", "↓", "↔", "ㅠ.ㅠ", "♡.♡", "⊙.⊙", "★.★", "@_@"},
        {"Θ_Θ", "q.p", "☞_☜", "~o~", "(g_g)", "T.T", "^____^", "^_~♥", "*♥o♥*", "(o).(o)", "`_`"},
        {"(*^▽^*)", "(^*^)kiss", "(( > < ))", "(-.-)Zz", "(!_!)", "@[_]~~", "＼(`0`ㆀ)", "@_O", "┏(` `)┛", "@)-)-",
         "(*^ㅡ^*)"},
    };
    return cells;
}

QTableWidgetItem* cell(const QString& text)
{
    auto* item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    return item;
}

} // namespace

TFrmSurem::TFrmSurem(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("문자 전송"));
    setObjectName(QStringLiteral("FrmSurem"));

    // Account row.
    userId_ = named(new QLineEdit(this), "edtUserId");
    password_ = named(new QLineEdit(this), "edtPassword");
    password_->setEchoMode(QLineEdit::Password);
    password_->setMaxLength(10);
    login_ = makeButton(this, "btnLogIn", QStringLiteral("로그인"));
    janpay_ = makeButton(this, "btnJanpay", QStringLiteral("잔액 조회"));
    totalPrice_ = named(new QLabel(QStringLiteral("0"), this), "dsptotalprice");
    callPrice_ = named(new QLabel(QStringLiteral("0"), this), "dspcallprice");
    for (QLabel* l : {totalPrice_, callPrice_}) {
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        l->setFrameShape(QFrame::StyledPanel);
        l->setMinimumWidth(80);
    }
    auto* charge = makeButton(this, "btnCharge", QStringLiteral("요금충전"));
    auto* report = makeButton(this, "BtnReport", QStringLiteral("전송결과"));
    auto* yeyak = makeButton(this, "btnYeyak", QStringLiteral("예약/기타"));
    auto* reg = makeButton(this, "btnReg", QStringLiteral("신규가입"));
    auto* quit = makeButton(this, "btnQuit", QStringLiteral("닫기"));
    auto* account = new QGridLayout;
    account->addWidget(new QLabel(QStringLiteral("아이디"), this), 0, 0);
    account->addWidget(userId_, 0, 1);
    account->addWidget(new QLabel(QStringLiteral("비밀번호"), this), 0, 2);
    account->addWidget(password_, 0, 3);
    account->addWidget(login_, 0, 4);
    account->addWidget(janpay_, 0, 5);
    account->addWidget(new QLabel(QStringLiteral("현재잔액 :"), this), 1, 0);
    account->addWidget(totalPrice_, 1, 1);
    account->addWidget(new QLabel(QStringLiteral("가능건수 :"), this), 1, 2);
    account->addWidget(callPrice_, 1, 3);
    auto* webButtons = new QHBoxLayout;
    for (QPushButton* b : {charge, report, yeyak, reg, quit}) webButtons->addWidget(b);
    account->addLayout(webButtons, 1, 4, 1, 2);

    // Recipients.
    grid_ = named(new QTableWidget(0, 9, this), "AdvGrid");
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->verticalHeader()->hide();
    grid_->setHorizontalHeaderLabels({QStringLiteral("순번"), QStringLiteral("선택"), QStringLiteral("성명"),
                                      QStringLiteral("전화 번호"), QString(), QString(), QStringLiteral("생일"),
                                      QStringLiteral("기념일"), QStringLiteral("결과")});
    const int widths[] = {44, 40, 80, 84, 48, 48, 70, 70, 50}; // "전화 번호" heads the three parts of the number
    for (int c = 0; c < 9; ++c) grid_->setColumnWidth(c, widths[c]);
    grid_->horizontalHeader()->setStretchLastSection(true);
    grid_->setContextMenuPolicy(Qt::CustomContextMenu);
    auto* gridMenu = new QMenu(this);
    gridMenu->setObjectName(QStringLiteral("PopupMenu1"));
    connect(gridMenu->addAction(QStringLiteral("전체 선택")), &QAction::triggered, this, [this] { checkAll(true); });
    connect(gridMenu->addAction(QStringLiteral("전체 해제")), &QAction::triggered, this, [this] { checkAll(false); });
    connect(gridMenu->addAction(QStringLiteral("선택 반전")), &QAction::triggered, this, &TFrmSurem::invertChecks);
    gridMenu->addSeparator();
    connect(gridMenu->addAction(QStringLiteral("명단 저장")), &QAction::triggered, this, &TFrmSurem::saveListAs);
    connect(grid_, &QWidget::customContextMenuRequested, this,
            [this, gridMenu](const QPoint& at) { gridMenu->popup(grid_->viewport()->mapToGlobal(at)); });

    // Sender, message and reservation.
    userName_ = named(new QLineEdit(this), "edtUserName");
    const char* phoneNames[] = {"edtPhone1", "edtPhone2", "edtPhone3"};
    auto* phoneRow = new QHBoxLayout;
    for (int i = 0; i < 3; ++i) {
        phone_[i] = named(new QLineEdit(this), phoneNames[i]);
        makeSuremNumberBox(phone_[i], 4);
        phoneRow->addWidget(phone_[i]);
    }
    message_ = named(new QPlainTextEdit(this), "edtMessage");
    message_->setFixedHeight(message_->fontMetrics().height() * 6);
    length_ = named(new QLabel(QStringLiteral("0/80"), this), "dspLen");
    date_ = named(new QLineEdit(this), "edtDate");
    date_->setInputMask(QStringLiteral("9999-99-99;_"));
    time_ = named(new QLineEdit(this), "edtTime");
    time_->setInputMask(QStringLiteral("90:00;_"));
    send_ = makeButton(this, "btnSend", QStringLiteral("전송 요청"));
    send_->setEnabled(false);
    stop_ = makeButton(this, "btnStop", QStringLiteral("중지"));
    stop_->setEnabled(false);
    total_ = named(new QLabel(QStringLiteral("0"), this), "dspTotal");
    current_ = named(new QLabel(QStringLiteral("0"), this), "dspCurrent");
    progress_ = named(new QProgressBar(this), "ProgressBar");
    progress_->setRange(0, 1);
    progress_->setValue(0);

    auto* senderBox = new QGroupBox(QStringLiteral("발신"), this);
    auto* senderForm = new QGridLayout(senderBox);
    senderForm->addWidget(new QLabel(QStringLiteral("상호"), this), 0, 0);
    senderForm->addWidget(userName_, 0, 1);
    senderForm->addWidget(new QLabel(QStringLiteral("번호"), this), 1, 0);
    senderForm->addLayout(phoneRow, 1, 1);
    auto* messageBox = new QGroupBox(QStringLiteral("메세지"), this);
    auto* messageLayout = new QVBoxLayout(messageBox);
    messageLayout->addWidget(message_);
    messageLayout->addWidget(length_, 0, Qt::AlignRight);
    auto* reserveBox = new QGroupBox(QStringLiteral("발송 예약 일시"), this);
    auto* reserveLayout = new QHBoxLayout(reserveBox);
    reserveLayout->addWidget(date_);
    reserveLayout->addWidget(time_);
    auto* counts = new QGridLayout;
    counts->addWidget(new QLabel(QStringLiteral("전체"), this), 0, 0);
    counts->addWidget(total_, 0, 1);
    counts->addWidget(new QLabel(QStringLiteral("발송"), this), 0, 2);
    counts->addWidget(current_, 0, 3);
    counts->addWidget(progress_, 0, 4); // one row, so the window keeps within a 768-line display
    counts->setColumnStretch(4, 1);
    for (QLabel* count : {total_, current_})
        count->setMinimumWidth(count->fontMetrics().horizontalAdvance(QStringLiteral("00,000")));
    auto* sendRow = new QHBoxLayout;
    sendRow->addWidget(send_);
    sendRow->addWidget(stop_);
    auto* right = new QVBoxLayout;
    right->addWidget(senderBox);
    right->addWidget(messageBox);
    right->addWidget(reserveBox);
    right->addLayout(sendRow);
    right->addLayout(counts);
    right->addStretch(1);

    // The fold-away panel: special characters and saved messages.
    dynToggle_ = makeButton(this, "btnDynPanel", QString());
    dynPanel_ = named(new QTabWidget(this), "DynPanel");
    palette_ = named(new EmoticonPalette(paletteCells(), this), "AdvGrid1");
    dynPanel_->addTab(palette_, QStringLiteral("특수 문자"));
    auto* phrasePage = new QWidget(this);
    themes_ = named(new QComboBox(phrasePage), "CbEmoticon");
    themes_->addItems(messaging::PhraseThemes());
    themes_->setPlaceholderText(QString::fromUtf8(messaging::kNoThemeCaption));
    themes_->setCurrentIndex(messaging::kNoTheme);
    auto* saveMessageButton = makeButton(phrasePage, "btnSaveMessage", QStringLiteral("입력된 메세지 저장"));
    auto* deleteMessageButton = makeButton(phrasePage, "btnDeleteMessge", QStringLiteral("선택된 메세지 삭제"));
    phrases_ = named(new QTableWidget(0, 2, phrasePage), "DBGrid");
    phrases_->setHorizontalHeaderLabels({QStringLiteral("NO"), QStringLiteral("내용")});
    phrases_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    phrases_->setSelectionBehavior(QAbstractItemView::SelectRows);
    phrases_->setSelectionMode(QAbstractItemView::SingleSelection);
    phrases_->verticalHeader()->hide();
    phrases_->horizontalHeader()->setStretchLastSection(true);
    auto* phraseLayout = new QVBoxLayout(phrasePage);
    auto* phraseButtons = new QHBoxLayout;
    phraseButtons->addWidget(themes_, 1);
    phraseButtons->addWidget(saveMessageButton);
    phraseButtons->addWidget(deleteMessageButton);
    phraseLayout->addLayout(phraseButtons);
    phraseLayout->addWidget(phrases_, 1);
    dynPanel_->addTab(phrasePage, QStringLiteral(" 메세지 모음"));
    dynPanel_->setMinimumHeight(190);

    auto* status = named(new QStatusBar(this), "StatusBar1");
    status->setSizeGripEnabled(false);
    libraryState_ = named(new QLabel(this), "stsLibrary");
    auto* notice = named(new QLabel(QStringLiteral("전송 취소 및 환불 문의 : 슈어엠 고객센터 %1").arg(messaging::SuremTelephone()),
                                    this), "stsNotice");
    status->addWidget(libraryState_);
    status->addWidget(notice, 1);

    auto* middle = new QHBoxLayout;
    middle->addWidget(grid_, 3);
    middle->addLayout(right, 2);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(account);
    layout->addLayout(middle, 1);
    layout->addWidget(dynToggle_, 0, Qt::AlignLeft);
    layout->addWidget(dynPanel_);
    layout->addWidget(status);
    resize(980, 690);

    auto* keys = new DialogKeys(this);
    keys->setOrder({userId_, password_, userName_, phone_[0], phone_[1], phone_[2]});
    keys->onEnter(password_, [this] { btnLogInClick(); });
    watchSuremMessage(message_, length_);

    connect(login_, &QPushButton::clicked, this, &TFrmSurem::btnLogInClick);
    connect(janpay_, &QPushButton::clicked, this, &TFrmSurem::btnJanpayClick);
    connect(send_, &QPushButton::clicked, this, &TFrmSurem::btnSendClick);
    connect(stop_, &QPushButton::clicked, this, &TFrmSurem::btnStopClick);
    connect(quit, &QPushButton::clicked, this, &QDialog::reject);
    connect(charge, &QPushButton::clicked, this,
            [this] { openSuremAccountPage(this, userId_, QStringLiteral("/client/meru/cash.asp?usercode=")); });
    connect(report, &QPushButton::clicked, this,
            [this] { openSuremAccountPage(this, userId_, QStringLiteral("/client/meru/result.asp?usercode=")); });
    connect(reg, &QPushButton::clicked, this, [this] { openSuremPage(this, QStringLiteral("/client/meru/regist.asp")); });
    connect(yeyak, &QPushButton::clicked, this, [this] { openSuremPage(this, QString()); });
    connect(palette_, &EmoticonPalette::cellChosen, this, [this](const QString& text) { paletteChosen(text); });
    connect(themes_, &QComboBox::currentIndexChanged, this, &TFrmSurem::runPhraseQuery);
    connect(saveMessageButton, &QPushButton::clicked, this, &TFrmSurem::saveMessage);
    connect(deleteMessageButton, &QPushButton::clicked, this, &TFrmSurem::deleteMessage);
    connect(phrases_, &QTableWidget::cellDoubleClicked, this, &TFrmSurem::phraseChosen);
    connect(dynToggle_, &QPushButton::clicked, this, &TFrmSurem::toggleDynPanel);
    dynToggle_->setText(QStringLiteral("[특수 문자/ 메세지 모음] 숨기기"));

    QString why;
    const bool loaded = LoadSuremLibrary(this, library_, &why);
    libraryState_->setText(suremLibraryState(loaded));
    if (!loaded) {
        libraryState_->setToolTip(why);
        login_->setEnabled(false);
        janpay_->setEnabled(false);
    }
    userId_->setText(settings::suremUserId());
}

TFrmSurem::~TFrmSurem()
{
    settings::setSuremUserId(userId_->text());
}

void TFrmSurem::done(int result)
{
    // A running request ends at its next message; the window closes after it.
    if (running_) {
        stopAsked_ = true;
        closeAsked_ = true;
        closeResult_ = result;
        return;
    }
    if (Dm && Dm->QrSMS) Dm->QrSMS->close();
    analysis::ClearHandedRecipients();
    QDialog::done(result);
}

void TFrmSurem::toggleDynPanel()
{
    const bool open = !dynPanel_->isVisible();
    dynPanel_->setVisible(open);
    dynToggle_->setText(open ? QStringLiteral("[특수 문자/ 메세지 모음] 숨기기")
                             : QStringLiteral("[특수 문자/ 메세지 모음] 보이기"));
}

void TFrmSurem::readRecipients()
{
    const QList<analysis::Recipient>& handed = analysis::HandedRecipients();
    grid_->setRowCount(0);
    progress_->setRange(0, qMax(1, int(handed.size())));
    progress_->setValue(0);
    // Rows are read in steps so that a long list shows its progress.
    constexpr int kStep = 500;
    QList<messaging::SuremRow> rows;
    for (int from = 0; from < handed.size(); from += kStep) {
        const QList<messaging::SuremRow> part = messaging::SuremRowsFromRecipients(handed.mid(from, kStep));
        for (messaging::SuremRow r : part) {
            r.num = int(rows.size()) + 1;
            rows << r;
        }
        progress_->setValue(int(qMin<qsizetype>(from + kStep, handed.size())));
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    grid_->setUpdatesEnabled(false);
    grid_->setRowCount(int(rows.size()));
    for (int i = 0; i < rows.size(); ++i) {
        const messaging::SuremRow& r = rows[i];
        grid_->setItem(i, ColNum, cell(QString::number(r.num)));
        auto* check = new QTableWidgetItem;
        check->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
        check->setCheckState(Qt::Checked);
        grid_->setItem(i, ColCheck, check);
        grid_->setItem(i, ColName, cell(r.name));
        grid_->setItem(i, ColPhone1, cell(r.phone1));
        grid_->setItem(i, ColPhone2, cell(r.phone2));
        grid_->setItem(i, ColPhone3, cell(r.phone3));
        grid_->setItem(i, ColBirthday, cell(r.birthday));
        grid_->setItem(i, ColAnniversary, cell(r.anniversary));
        grid_->setItem(i, ColResult, cell(r.result));
    }
    grid_->setUpdatesEnabled(true);
    total_->setText(suremNumber(int(rows.size())));
}

QList<messaging::SuremRow> TFrmSurem::gridRows() const
{
    QList<messaging::SuremRow> rows;
    rows.reserve(grid_->rowCount());
    for (int i = 0; i < grid_->rowCount(); ++i) {
        messaging::SuremRow r;
        r.num = grid_->item(i, ColNum)->text().toInt();
        r.checked = grid_->item(i, ColCheck)->checkState() == Qt::Checked;
        r.name = grid_->item(i, ColName)->text();
        r.phone1 = grid_->item(i, ColPhone1)->text();
        r.phone2 = grid_->item(i, ColPhone2)->text();
        r.phone3 = grid_->item(i, ColPhone3)->text();
        r.birthday = grid_->item(i, ColBirthday)->text();
        r.anniversary = grid_->item(i, ColAnniversary)->text();
        r.result = grid_->item(i, ColResult)->text();
        rows << r;
    }
    return rows;
}

void TFrmSurem::setRowResult(int row, const QString& result)
{
    grid_->item(row, ColResult)->setText(result);
    grid_->item(row, ColCheck)->setCheckState(Qt::Unchecked);
}

void TFrmSurem::checkAll(bool checked)
{
    for (int i = 0; i < grid_->rowCount(); ++i)
        grid_->item(i, ColCheck)->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

void TFrmSurem::invertChecks()
{
    for (int i = 0; i < grid_->rowCount(); ++i) {
        QTableWidgetItem* item = grid_->item(i, ColCheck);
        item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
    }
}

void TFrmSurem::saveListAs()
{
    QFileDialog dialog(this, QStringLiteral("명단 저장"));
    dialog.setObjectName(QStringLiteral("SaveDialog"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setNameFilter(QStringLiteral("*.txt"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    QString path = dialog.selectedFiles().first();
    if (!path.toLower().endsWith(QLatin1String(".txt"))) path += QStringLiteral(".txt");
    if (!saveList(path)) ShowError(this, QStringLiteral("%1 파일을 저장하지 못했습니다.").arg(path));
}

bool TFrmSurem::saveList(const QString& path)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text)) return false;
    QStringList lines;
    for (int i = 0; i < grid_->rowCount(); ++i) {
        QStringList cells;
        for (int c = 0; c < grid_->columnCount(); ++c)
            cells << (c == ColCheck ? (grid_->item(i, c)->checkState() == Qt::Checked ? QStringLiteral("V") : QString())
                                    : grid_->item(i, c)->text());
        lines << cells.join('\t');
    }
    file.write((lines.join('\n') + '\n').toUtf8());
    return file.commit();
}

void TFrmSurem::showBalance(int balance)
{
    affordable_ = messaging::SuremAffordable(balance, unitPrice_);
    totalPrice_->setText(suremNumber(balance));
    callPrice_->setText(suremNumber(affordable_));
}

bool TFrmSurem::queryBalance()
{
    const std::optional<messaging::SuremBalance> answer = askSuremBalance(this, library_, userId_->text());
    if (!answer) return false;
    unitPrice_ = answer->unitPrice;
    showBalance(answer->balance);
    return true;
}

void TFrmSurem::btnJanpayClick()
{
    if (!suremIdGiven(this, userId_)) return;
    const SuremBusy busy;
    queryBalance();
}

void TFrmSurem::btnLogInClick()
{
    if (!login_->isEnabled()) return;
    if (!suremIdGiven(this, userId_)) return;
    if (password_->text().isEmpty()) {
        ShowMessage(this, QStringLiteral("비밀번호를 입력하세요"));
        password_->setFocus();
        return;
    }
    const SuremBusy busy;
    const QString id = userId_->text().trimmed();
    if (!askSuremBalance(this, library_, id)) return;
    const messaging::SuremLogin answer = library_.login(id, password_->text());
    if (!messaging::SuremAccepted(answer.code)) {
        ShowMessage(this, messaging::SuremErrorText(answer.code));
        return;
    }
    unitPrice_ = answer.unitPrice;
    showBalance(answer.balance);
    userName_->setText(answer.senderName);
    phone_[0]->setText(answer.phone1);
    phone_[1]->setText(answer.phone2);
    phone_[2]->setText(answer.phone3);
    login_->setEnabled(false);
    send_->setEnabled(true);
    const QDateTime now = Now();
    date_->setText(now.date().toString(QStringLiteral("yyyy-MM-dd")));
    // 0.02 day ahead: time for the service to take the request before it is due.
    time_->setText(now.addSecs(1728).toString(QStringLiteral("hh:mm")));
}

void TFrmSurem::paletteChosen(const QString& text)
{
    QString piece = text;
    if (text == QStringLiteral("성명")) piece = QStringLiteral("{{성명}}");
    else if (text == QStringLiteral("생일")) piece = QStringLiteral("{{생일}}");
    else if (text == QStringLiteral("기념")) piece = QStringLiteral("{{기념}}");
    else if (text == QStringLiteral("예약")) return;
    const QString before = message_->toPlainText();
    const QString after = AppendIfFits(before, piece, messaging::kSuremMessageBytes);
    if (after != before) message_->setPlainText(after);
}

void TFrmSurem::runPhraseQuery()
{
    phrases_->setRowCount(0);
    try {
        messaging::RunPhraseQuery(*Dm->QrSMS, themes_->currentIndex());
        const int count = Dm->QrSMS->recordCount();
        phrases_->setRowCount(count);
        for (int r = 0; r < count; ++r) {
            phrases_->setItem(r, 0, cell(Dm->QrSMS->value(r, QStringLiteral("num")).toString()));
            phrases_->setItem(r, 1, cell(Dm->QrSMS->value(r, QStringLiteral("atext")).toString()));
        }
    } catch (const StoreError& e) {
        ShowTitledMessage(this, QString::fromUtf8(messaging::kPhraseErrorCaption), e.message());
    }
}

void TFrmSurem::saveMessage()
{
    try {
        const messaging::PhraseSave saved =
            messaging::SavePhrase(Dm->database, themes_->currentIndex(), message_->toPlainText());
        if (saved != messaging::PhraseSave::Saved) ShowMessage(this, messaging::PhraseSaveMessage(saved));
        if (saved == messaging::PhraseSave::NoText) return;
    } catch (const StoreError& e) {
        ShowTitledMessage(this, QString::fromUtf8(messaging::kPhraseErrorCaption), e.message());
    }
    runPhraseQuery();
}

void TFrmSurem::deleteMessage()
{
    const int row = phrases_->currentRow();
    if (row < 0 || phrases_->rowCount() == 0) return;
    try {
        messaging::DeletePhrase(Dm->database, phrases_->item(row, 0)->text().toInt());
    } catch (const StoreError& e) {
        ShowTitledMessage(this, QString::fromUtf8(messaging::kPhraseErrorCaption), e.message());
    }
    runPhraseQuery();
}

void TFrmSurem::phraseChosen()
{
    const int row = phrases_->currentRow();
    if (row < 0) return;
    message_->setPlainText(phrases_->item(row, 1)->text());
}

void TFrmSurem::btnStopClick()
{
    stopAsked_ = true;
}

void TFrmSurem::btnSendClick()
{
    if (running_) return;
    const SuremBusy busy;
    const QString message = message_->toPlainText();
    if (message.trimmed().isEmpty()) {
        ShowMessage(this, QStringLiteral("메세지를 입력하세요"));
        return;
    }
    const messaging::SuremBuild build = messaging::BuildSuremMessages(message, gridRows());
    if (!build.refusal.isEmpty()) {
        ShowMessage(this, build.refusal);
        return;
    }
    if (build.records.isEmpty()) return;
    if (build.records.size() > affordable_) {
        ShowMessage(this, QStringLiteral("잔액이 부족합니다.\r\r요금을 충전하고 발송하세요"));
        return;
    }

    messaging::SuremRequest request;
    request.sender = {userId_->text().trimmed(), userName_->text().trimmed(), phone_[0]->text().trimmed(),
                      phone_[1]->text().trimmed(), phone_[2]->text().trimmed()};
    request.sendDate = QString(date_->text()).remove('-');
    request.sendTime = QString(time_->text()).remove(':') + QStringLiteral("00");
    request.records = build.records;
    const int count = int(build.records.size());
    total_->setText(suremNumber(count));
    current_->setText(QStringLiteral("0"));
    progress_->setRange(0, count);
    progress_->setValue(0);

    messaging::SuremHooks hooks;
    hooks.askContinue = [this](const QString& text) {
        return AskYesNo(this, text);
    };
    hooks.showError = [this](const QString& caption, const QString& text) {
        if (caption.isEmpty()) ShowError(this, text);
        else ShowTitledMessage(this, caption, text);
    };
    hooks.recordDone = [this, &build](int record, bool accepted) {
        setRowResult(build.records[record].num, accepted ? QStringLiteral("성공") : QStringLiteral("실패"));
    };
    hooks.progress = [this](int sent, int position) {
        current_->setText(suremNumber(sent));
        progress_->setValue(position);
    };
    hooks.stopRequested = [this] {
        QCoreApplication::processEvents();
        return stopAsked_;
    };

    running_ = true;
    stopAsked_ = false;
    send_->setEnabled(false);
    stop_->setEnabled(true);
    const messaging::SuremRunResult result = messaging::RunSuremRequest(library_, request, hooks);
    running_ = false;
    stop_->setEnabled(false);
    send_->setEnabled(result.end != messaging::SuremRunEnd::Failed);

    switch (result.end) {
    case messaging::SuremRunEnd::Completed:
        showBalance(result.balance);
        ShowMessage(this, QStringLiteral("전송 요청 완료"));
        break;
    case messaging::SuremRunEnd::BrokenOff:
        ShowMessage(this, QStringLiteral("전송 요청 중단됨"));
        queryBalance();
        break;
    case messaging::SuremRunEnd::Failed:
    case messaging::SuremRunEnd::ConnectionLost:
        break;
    }
    if (closeAsked_) {
        closeAsked_ = false;
        done(closeResult_);
    }
}

} // namespace kelda::ui
