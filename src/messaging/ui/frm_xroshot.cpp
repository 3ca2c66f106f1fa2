/*
 * Builds the dialog that sends a text or voice message through the Xroshot gateway, and runs it
 * from connecting to the final report. Control passes from connecting, which unlocks the send
 * buttons, to reading the handed recipients into the grid, and then to sendRun, which checks the
 * input, has the rows split into batches and starts run_. From there run_ reports by signals that
 * fill the log, the failed list, the counters and the bar, until runFinished restores the buttons.
 * Both kinds of message share this path through a Mode record, and running_ points at the active
 * one. The grid itself holds the recipient list and is read back at each send.
 */
#include "messaging/ui/frm_xroshot.h"

#include "analysis/recipients.h"
#include "messaging/phrase_book.h"
#include "messaging/ui/emoticon_palette.h"
#include "messaging/ui/frm_dll_download.h"
#include "platform/ini_file.h"
#include "store/dm.h"
#include "store/settings.h"
#include "store/store_error.h"
#include "text/clock.h"
#include "text/cp949.h"
#include "text/format_float.h"
#include "widgets/date_edit.h"
#include "widgets/dialog_keys.h"
#include "widgets/field_binder.h"
#include "widgets/messages.h"
#include "widgets/screens.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QVBoxLayout>

namespace kelda::ui {
namespace {

using messaging::XroshotGateway;

// Takes a double so that integer counts and sums can be passed straight in. The mask groups
// thousands and keeps one digit for zero: 1234 becomes "1,234" and 0 becomes "0".
QString formatted(double value)
{
    return FormatFloat(QStringLiteral("###,##0"), value);
}

// Gives "00" to "23". The leading zero matters because sendRun joins the chosen text straight into
// the send time, where "9" instead of "09" would shift the digits after it.
QStringList hours()
{
    QStringList items;
    for (int h = 0; h < 24; ++h) items << QStringLiteral("%1").arg(h, 2, 10, QLatin1Char('0'));
    return items;
}

// The box is not editable, so the initial text has to be one of the items to be selected. It
// starts disabled because a time counts only for a reserved sending; reserveClick switches it on.
QComboBox* timeBox(QWidget* parent, const QStringList& items, const QString& initial, const char* name)
{
    auto* box = named(new QComboBox(parent), name);
    box->addItems(items);
    box->setCurrentText(initial);
    box->setEnabled(false);
    return box;
}

QPushButton* button(QWidget* parent, const QString& caption, const char* name)
{
    auto* b = named(new QPushButton(caption, parent), name);
    // Push buttons in a QDialog are auto-default unless told otherwise, and Enter in a one-line
    // box would then press one of them. Enter is left to the DialogKeys handlers instead.
    b->setAutoDefault(false);
    return b;
}

QLabel* counterBox(QWidget* parent, const char* name)
{
    auto* l = named(new QLabel(QStringLiteral("0"), parent), name);
    l->setFrameShape(QFrame::Panel);
    l->setFrameShadow(QFrame::Sunken);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    l->setMinimumWidth(70);
    return l;
}

// The reply-number boxes take digits only.
QLineEdit* numberBox(QWidget* parent, const char* name)
{
    auto* e = named(new QLineEdit(parent), name);
    // The pattern also accepts an empty box, so a missing number is caught later by sendRun. The
    // box is the validator's parent and deletes it.
    e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), e));
    return e;
}

} // namespace

// The list is built on the first call and lives until the program ends, so the returned reference
// stays valid. Each row has five cells; the last one is filled up with an empty string to keep
// that width.
const QList<QStringList>& TFrmXroshot::PaletteRows()
{
    static const QList<QStringList> rows = {
        {"*^^*", "♡.♡", "@_@", "☞_☜", "ㅠ.ㅠ"},
        {"↖(^-^)↗", "*♥o♥*", "Θ_Θ", "(( > < ))", "q.p"},
        {"(*^ㅡ^*)", "(⌒.^)^ε^)", "~o~", "⊙.⊙", "T.T"},
        {"^____^", "^_~♥", "(g_g)", "(o).(o)", "`_`"},
        {"(*^▽^*)", "(^*^)kiss", "(-.-)Zz", "★.★", "(!_!)"},
        {"@[_]~~", "＼(`0`ㆀ)", "@_O", "┏(` `)┛", "@)-)-"},
        {"『", "』", "※", "☆", "★"},
        {"→", "←", "↑", "↓", "↔"},
        {"◁", "◀", "▷", "▶", "♡"},
        {"♥", "♧", "◈", "▣", "♨"},
        {"☏", "☎", "☜", "☞", ""},
    };
    return rows;
}

// Creates the controls that both kinds of message have, so that sendRun and reserveClick can work
// on either Mode. The names are taken by position: text, subject, callback, reserve, date, hour,
// minute, send, bar. A changed order would give the controls each other's object names without any
// compile error.
void TFrmXroshot::makeModeControls(Mode& mode, const std::array<const char*, 9>& names, const QString& sendCaption)
{
    mode.text = named(new QPlainTextEdit(this), names[0]);
    mode.subject = named(new QLineEdit(this), names[1]);
    mode.callback = numberBox(this, names[2]);
    mode.reserve = named(new QCheckBox(QStringLiteral("예약발송"), this), names[3]);
    mode.date = named(new DateEdit(this), names[4]);
    mode.date->setEnabled(false);
    mode.hour = timeBox(this, hours(), QStringLiteral("09"), names[5]);
    mode.minute = timeBox(this, {"00", "10", "20", "30", "40", "50"}, QStringLiteral("00"), names[6]);
    mode.send = button(this, sendCaption, names[7]);
    mode.bar = named(new QProgressBar(this), names[8]);
}

// The row has no parent yet; the form layout it is added to takes it over. The list type is
// spelled out because the four pointers have different classes and a common type cannot be
// deduced.
QLayout* TFrmXroshot::whenRow(const Mode& mode)
{
    auto* row = new QHBoxLayout;
    for (QWidget* w : std::initializer_list<QWidget*>{mode.reserve, mode.date, mode.hour, mode.minute}) row->addWidget(w);
    return row;
}

// run_ is built on gateway_, so gateway_ has to stay declared before run_ in the class: members
// are constructed in declaration order and destroyed in reverse. The controls come first, then the
// signal connections, and the gateway library is loaded last.
TFrmXroshot::TFrmXroshot(QWidget* parent) : QDialog(parent), run_(gateway_)
{
    setObjectName(QStringLiteral("FrmXroshot"));
    setWindowTitle(QStringLiteral("크로샷 메세지  전송 프로그램"));

    // ---- top panel --------------------------------------------------------------------------
    auto* notice = new QLabel(QStringLiteral("문자 전송 기능 관련 크로샷과의 제휴를 종료하고,\n2009.05.01부터 슈어엠 "
                                             "서비스로 변경합니다.\n크로샷 제휴 종료후에도  사용은 가능하지만,\n사용에 따른 "
                                             "지원 업무는 중단됩니다."),
                              this);
    notice->setStyleSheet(QStringLiteral("color: #a00000"));
    userId_ = named(new QLineEdit(this), "UserIDEdit");
    password_ = named(new QLineEdit(this), "UserPwdEdit");
    password_->setEchoMode(QLineEdit::Password);
    bind_ = button(this, QStringLiteral("크로샷 접속"), "BindBtn");
    auto* close = button(this, QStringLiteral("닫기"), "BitBtn1");
    auto* member = button(this, QStringLiteral("정보 변경"), "BitBtn5");
    auto* charge = button(this, QStringLiteral("요금 조회"), "BitBtn7");
    auto* result = button(this, QStringLiteral("결과 확인"), "BitBtn6");
    auto* account = new QGridLayout;
    account->addWidget(new QLabel(QStringLiteral("아이디"), this), 0, 0);
    account->addWidget(userId_, 0, 1);
    account->addWidget(new QLabel(QStringLiteral("비밀번호"), this), 1, 0);
    account->addWidget(password_, 1, 1);
    account->addWidget(bind_, 0, 2, 2, 1);
    auto* pages = new QHBoxLayout;
    for (QPushButton* b : {member, charge, result, close}) pages->addWidget(b);
    auto* top = new QHBoxLayout;
    top->addLayout(account);
    top->addWidget(notice, 1);
    auto* topBox = new QVBoxLayout;
    topBox->addLayout(top);
    topBox->addLayout(pages);

    // ---- recipients -------------------------------------------------------------------------
    grid_ = named(new QTableWidget(0, 5, this), "AdvGrid");
    grid_->setHorizontalHeaderLabels({QStringLiteral("순번"), QStringLiteral("선택"), QStringLiteral("성명"),
                                      QStringLiteral("이동전화"), QStringLiteral("전화번호")});
    // This stops typing into the cells but leaves the check boxes working, since those depend on
    // the item's own flags.
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->verticalHeader()->hide();
    grid_->horizontalHeader()->setStretchLastSection(true);
    listBar_ = named(new QProgressBar(this), "ProgressBar1");
    total_ = counterBox(this, "DspTotalSu");
    auto* allSelect = button(this, QStringLiteral("모두 선택"), "btnAllSelect");
    auto* selectCancel = button(this, QStringLiteral("선택 해제"), "btnSelectCancel");
    auto* read = button(this, QStringLiteral("발송 명단 읽기"), "BitBtn2");
    auto* listPage = new QWidget(this);
    auto* listTop = new QHBoxLayout;
    listTop->addWidget(read);
    listTop->addWidget(allSelect);
    listTop->addWidget(selectCancel);
    listTop->addWidget(new QLabel(QStringLiteral("명단수"), this));
    listTop->addWidget(total_);
    listTop->addWidget(listBar_, 1);
    auto* listLayout = new QVBoxLayout(listPage);
    listLayout->addLayout(listTop);
    listLayout->addWidget(grid_, 1);

    // ---- text message -----------------------------------------------------------------------
    sms_.kind = XroshotGateway::Kind::Sms;
    makeModeControls(sms_, {"edtSMS", "edtSmsSubject", "CallbackSms", "chkSms", "edtDateSMS", "edtHourSMS",
                            "edtMinSMS", "btnSendSms", "SMSBar1"},
                     QStringLiteral("문자 전송"));
    smsLength_ = named(new QLabel(this), "dspLength");
    // The same limit of 80 stands in the byte counter below, in the text of tooLong and in
    // AdvGrid1ClickCell. Change them together, or the counter, the palette and the check before
    // sending will disagree.
    sms_.maxBytes = 80;
    sms_.pastMessage = "예약시간을 과거시간으로 지정하셨습니다.\r에약시간을 다시 지정하세요";
    sms_.noSubject = "문자제목이 입력되지 않았습니다.\r문자제목을 입력하세요";
    sms_.noCallback = "회신번호가 입력되지 않았습니다.\r회신번호를 내용를 입력하세요";
    sms_.noText = "전송할 내용이 입력되지 않았습니다.\r전송할 내용를 입력하세요";
    sms_.tooLong = "전송할 내용이 80바이트를 초과 하였습니다.\r전송할 내용의 입력 글자수를 줄이세요";
    // Starts empty; showEvent puts the rows in when the window is first shown.
    palette_ = named(new EmoticonPalette({}, this), "AdvGrid1");
    theme_ = named(new QComboBox(this), "comEmoticon");
    theme_->addItems(messaging::PhraseThemes());
    theme_->setPlaceholderText(QString::fromUtf8(messaging::kNoThemeCaption));
    // Set before the change signal is connected further down, so choosing the initial state does
    // not run a phrase query.
    theme_->setCurrentIndex(messaging::kNoTheme);
    auto* savePhrase = button(this, QStringLiteral("발송 내용 저장"), "BitBtn3");
    auto* deletePhrase = button(this, QStringLiteral("삭제"), "BitBtn4");
    phrases_ = named(new QTableView(this), "DBGridEh1");
    phrases_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    phrases_->setSelectionBehavior(QAbstractItemView::SelectRows);
    phrases_->setSelectionMode(QAbstractItemView::SingleSelection);
    phrases_->verticalHeader()->hide();
    phrases_->horizontalHeader()->setStretchLastSection(true);
    // Dm can be null, and the phrase table then has no model. The phrase methods test Dm again for
    // the same reason.
    if (Dm)
        phrases_->setModel(Dm->QrSMS->model());
    stop_ = button(this, QStringLiteral("중지"), "btnStop");
    stop_->setEnabled(false);

    auto* smsPage = new QWidget(this);
    auto* smsForm = new QFormLayout;
    auto* smsTextRow = new QVBoxLayout;
    smsTextRow->addWidget(sms_.text);
    smsTextRow->addWidget(smsLength_, 0, Qt::AlignRight);
    sms_.text->setMaximumWidth(220);
    smsForm->addRow(QStringLiteral("문자제목"), sms_.subject);
    smsForm->addRow(QStringLiteral("회신번호"), sms_.callback);
    smsForm->addRow(whenRow(sms_));
    auto* smsSendRow = new QHBoxLayout;
    smsSendRow->addWidget(sms_.send);
    // The stop button stands on the text page, but it acts on run_ and so ends a voice run as
    // well.
    smsSendRow->addWidget(stop_);
    smsForm->addRow(smsSendRow);
    smsForm->addRow(sms_.bar);
    auto* themeBox = new QGroupBox(QStringLiteral("테마별 이모티콘"), this);
    auto* themeLayout = new QVBoxLayout(themeBox);
    auto* themeTop = new QHBoxLayout;
    themeTop->addWidget(theme_, 1);
    themeTop->addWidget(savePhrase);
    themeTop->addWidget(deletePhrase);
    themeLayout->addLayout(themeTop);
    themeLayout->addWidget(phrases_, 1);
    auto* smsLeft = new QVBoxLayout;
    smsLeft->addLayout(smsTextRow);
    smsLeft->addLayout(smsForm);
    auto* smsLayout = new QHBoxLayout(smsPage);
    smsLayout->addLayout(smsLeft);
    smsLayout->addWidget(palette_, 1);
    smsLayout->addWidget(themeBox, 1);

    // ---- voice message ----------------------------------------------------------------------
    tts_.kind = XroshotGateway::Kind::Voice;
    makeModeControls(tts_, {"edtTTS", "edtTtsSubject", "CallbackTts", "chkTTS", "edtGDateTTS", "edtHourTTS",
                            "edtMInTTS", "btnSendTTS", "TTSBar1"},
                     QStringLiteral("음성 전송"));
    ttsLength_ = named(new QLabel(this), "dspTTSLength");
    // This limit is repeated in the voice byte counter and in the text of tooLong, and has to
    // change with them.
    tts_.maxBytes = 1000;
    tts_.pastMessage = "예약시간이 과거 시간으로 지정 되었습니다.\r예약 시간을  다시 지정하세요";
    tts_.noSubject = "메세지 제목이 입력되지 않았습니다.\r메세지 제목을 입력하세요";
    tts_.noCallback = "회신번호가 입력되지 않았습니다.\r회신번호를 입력하세요";
    tts_.noText = "전송할 내용이 입력되지 않았습니다.\r전송할 내용를 입력하세요";
    tts_.tooLong = "전송할 내용이 1000바이트를 초과 하였습니다.\r전송할 내용의 입력 글자수를 줄이세요";
    answer_ = named(new QCheckBox(QStringLiteral("답변 받기"), this), "Anser");
    answerCount_ = named(new QComboBox(this), "AnserCnt");
    // Being editable lets the box show "0", which is not among its items, and lets the user type a
    // number above 5. It also lets in text that is no number, which sendRun has to catch.
    answerCount_->setEditable(true);
    answerCount_->addItems({"1", "2", "3", "4", "5"});
    answerCount_->setCurrentText(QStringLiteral("0"));
    answerCount_->setEnabled(false);
    selectTel_ = named(new QComboBox(this), "SelectTel");
    // The order is relied on: sendRun reads index 1 as the mobile number and any other index as
    // the phone number.
    selectTel_->addItems({QStringLiteral("전화번호"), QStringLiteral("이동전화")});
    auto* ttsPage = new QWidget(this);
    auto* ttsForm = new QFormLayout;
    ttsForm->addRow(QStringLiteral("메세지 제목"), tts_.subject);
    ttsForm->addRow(QStringLiteral("회신번호"), tts_.callback);
    ttsForm->addRow(whenRow(tts_));
    auto* answers = new QHBoxLayout;
    answers->addWidget(answer_);
    answers->addWidget(new QLabel(QStringLiteral("응답갯수"), this));
    answers->addWidget(answerCount_);
    ttsForm->addRow(answers);
    ttsForm->addRow(QStringLiteral("기본 발송 정보"), selectTel_);
    ttsForm->addRow(tts_.send);
    ttsForm->addRow(tts_.bar);
    auto* ttsHelp = new QLabel(QStringLiteral("☜ 입력한 텍스트는 음성으로 변환되어 상대방에게 전달됩니다.\n     최대 1,000 "
                                              "byte(한글 500자)의 내용을 입력할 수 있으며,\n     답변받기를 이용하여 "
                                              "설문조사를 할 수 있습니다."),
                               this);
    auto* telHelp = new QLabel(QStringLiteral("전송명단 정보에서 기본발송 정보에 선택된 정보를 우선 적용하고,\n기본발송 "
                                              "정보에 데이터가 없으면 다른 정보로 발송합니다."),
                               this);
    auto* ttsLeft = new QVBoxLayout;
    ttsLeft->addWidget(tts_.text, 1);
    ttsLeft->addWidget(ttsLength_, 0, Qt::AlignRight);
    auto* ttsRight = new QVBoxLayout;
    ttsRight->addWidget(ttsHelp);
    ttsRight->addLayout(ttsForm);
    ttsRight->addWidget(telHelp);
    ttsRight->addStretch(1);
    auto* ttsLayout = new QHBoxLayout(ttsPage);
    ttsLayout->addLayout(ttsLeft, 1);
    ttsLayout->addLayout(ttsRight, 1);

    // ---- results ----------------------------------------------------------------------------
    output_ = named(new QPlainTextEdit(this), "OutputEdit");
    output_->setReadOnly(true);
    userList_ = named(new QPlainTextEdit(this), "userList");
    userList_->setReadOnly(true);
    success_ = counterBox(this, "dspsucess");
    failed_ = counterBox(this, "dspfaild");
    sent_ = counterBox(this, "dsptotal");
    // The page runFinished brings to the front when a run ends.
    logPage_ = output_;

    tabs_ = named(new QTabWidget(this), "PageControl1");
    tabs_->addTab(listPage, QStringLiteral("전송 명단  "));
    tabs_->addTab(smsPage, QStringLiteral("문자  메세지   "));
    tabs_->addTab(ttsPage, QStringLiteral("음성 메세지  "));
    tabs_->addTab(output_, QStringLiteral("전송결과(Message Log)  "));
    tabs_->addTab(userList_, QStringLiteral("전송실패 명단"));

    auto* counts = new QHBoxLayout;
    counts->addStretch(1);
    counts->addWidget(new QLabel(QStringLiteral("발송인원수"), this));
    counts->addWidget(sent_);
    counts->addWidget(new QLabel(QStringLiteral("성공인원수"), this));
    counts->addWidget(success_);
    counts->addWidget(new QLabel(QStringLiteral("실패인원수"), this));
    counts->addWidget(failed_);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(topBox);
    layout->addWidget(tabs_, 1);
    layout->addLayout(counts);
    resize(1000, 640);

    // Both send buttons stay off until BindBtnClick gets an answer that allows sending.
    sms_.send->setEnabled(false);
    tts_.send->setEnabled(false);
    // Both counters get the width of the longest text they may normally show, so the layout does
    // not shift while the user types.
    for (QLabel* counter : {smsLength_, ttsLength_})
        counter->setMinimumWidth(counter->fontMetrics().horizontalAdvance(QStringLiteral("1,000/1,000 Byte")));
    bindByteCounter(sms_.text, smsLength_, 80, QStringLiteral("/80 Byte"));
    bindByteCounter(tts_.text, ttsLength_, 1000, QStringLiteral("/1,000 Byte"));

    // Keys: Enter walks the one-line boxes; Enter in the password box connects while unbound.
    auto* keys = new DialogKeys(this);
    keys->setOrder({userId_, password_});
    // The test of the button matters as well as the test of the connection: the button is also
    // disabled when the gateway library did not load, and Enter must not get round that.
    keys->onEnter(password_, [this] {
        if (!bound() && bind_->isEnabled())
            BindBtnClick();
    });
    (new DialogKeys(this))->setOrder({sms_.subject, sms_.callback});
    (new DialogKeys(this))->setOrder({tts_.subject, tts_.callback});

    connect(bind_, &QPushButton::clicked, this, &TFrmXroshot::BindBtnClick);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(read, &QPushButton::clicked, this, &TFrmXroshot::BitBtn2Click);
    connect(allSelect, &QPushButton::clicked, this, &TFrmXroshot::btnAllSelectClick);
    connect(selectCancel, &QPushButton::clicked, this, &TFrmXroshot::btnSelectCancelClick);
    connect(sms_.send, &QPushButton::clicked, this, &TFrmXroshot::btnSendSmsClick);
    connect(tts_.send, &QPushButton::clicked, this, &TFrmXroshot::btnSendTTSClick);
    connect(stop_, &QPushButton::clicked, this, &TFrmXroshot::btnStopClick);
    // The clicked signal comes from the user's action and not from setChecked, so ticking a box
    // from code would not enable the date and time controls.
    connect(sms_.reserve, &QCheckBox::clicked, this, &TFrmXroshot::chkSmsClick);
    connect(tts_.reserve, &QCheckBox::clicked, this, &TFrmXroshot::chkTTSClick);
    connect(palette_, &EmoticonPalette::cellChosen, this, [this](const QString& text) { AdvGrid1ClickCell(text); });
    connect(theme_, &QComboBox::currentIndexChanged, this, &TFrmXroshot::comEmoticonChange);
    connect(phrases_, &QTableView::doubleClicked, this, &TFrmXroshot::DBGridEh1DblClick);
    connect(savePhrase, &QPushButton::clicked, this, &TFrmXroshot::BitBtn3Click);
    connect(deletePhrase, &QPushButton::clicked, this, &TFrmXroshot::BitBtn4Click);
    // The toggled signal follows every change of the box, whether by the user or by code, so the
    // count is enabled exactly while answers are asked for.
    connect(answer_, &QCheckBox::toggled, answerCount_, &QWidget::setEnabled);
    connect(member, &QPushButton::clicked, this, [this] { openAccountPage(QStringLiteral("/monocom/htm/member/")); });
    connect(charge, &QPushButton::clicked, this, [this] { openAccountPage(QStringLiteral("/monocom/htm/charge/")); });
    connect(result, &QPushButton::clicked, this, [this] { openAccountPage(QStringLiteral("/monocom/htm/result/")); });
    connect(&run_, &messaging::XroshotRun::logged, this, &TFrmXroshot::log);
    connect(&run_, &messaging::XroshotRun::failedListed, userList_, &QPlainTextEdit::appendPlainText);
    connect(&run_, &messaging::XroshotRun::countsChanged, this, &TFrmXroshot::showCounts);
    // The run reports a batch number without saying which kind of message it belongs to, so
    // running_ decides which page's bar moves. It is null when no run is active.
    connect(&run_, &messaging::XroshotRun::progress, this, [this](int batch) {
        if (running_)
            running_->bar->setValue(batch);
    });
    connect(&run_, &messaging::XroshotRun::finished, this, &TFrmXroshot::runFinished);

    // Without the library the connect button stays off. The send buttons then stay off too,
    // because connecting is what enables them.
    loaded_ = LoadGateway(this, gateway_);
    bind_->setEnabled(loaded_);
}

// Also covers a dialog destroyed without being closed through done. The dialog's handlers are cut
// off first, so stopping the run does not call back into a window being destroyed, and the library
// goes last because the run works through it.
TFrmXroshot::~TFrmXroshot()
{
    run_.disconnect(this);
    run_.stop();
    gateway_.unload();
}

// Qt sends a show event each time the window appears again, for example after being hidden. The
// flag limits the filling to the first one, so the user's later input is not overwritten by the
// stored values.
void TFrmXroshot::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (activated_)
        return;
    activated_ = true;
    palette_->fill(PaletteRows());
    selectTel_->setCurrentIndex(0);
    if (settings::keldaIni().exists()) {
        userId_->setText(settings::smsUserId());
        sms_.callback->setText(settings::smsTextCallback());
        tts_.callback->setText(settings::smsVoiceCallback());
    }
}

void TFrmXroshot::done(int result)
{
    // Closing ends a run without asking or telling: the window is going.
    run_.disconnect(this);
    // The run is stopped before the account is disconnected, so that no further batch goes out
    // over a closed connection. Escape, the close button and the window frame's close all arrive
    // here through reject.
    run_.stop();
    if (bound())
        gateway_.disconnect();
    // The password is typed at every opening and never kept.
    settings::setSmsUserId(userId_->text());
    settings::setSmsTextCallback(sms_.callback->text());
    settings::setSmsVoiceCallback(tts_.callback->text());
    // Empties the list that BitBtn2Click reads, so these recipients do not turn up again in a
    // later opening.
    analysis::ClearHandedRecipients();
    QDialog::done(result);
}

void TFrmXroshot::log(const QString& line)
{
    output_->appendPlainText(line);
}

// Being connected and being able to send are two separate answers. An account that is bound but
// may not send turns the connect button off and still leaves both send buttons disabled; canSend_
// keeps that answer for runFinished.
void TFrmXroshot::BindBtnClick()
{
    output_->clear();
    sms_.send->setEnabled(false);
    tts_.send->setEnabled(false);
    const XroshotGateway::ConnectResult r = gateway_.connectAccount(userId_->text(), password_->text());
    for (const QString& line : r.log) log(line);
    if (r.bound()) {
        bind_->setText(QStringLiteral("접속 완료"));
        bind_->setEnabled(false);
    }
    if (!r.message.isEmpty())
        ShowMessage(this, r.message);
    canSend_ = r.canSend();
    sms_.send->setEnabled(canSend_ && !sms_.used);
    tts_.send->setEnabled(canSend_ && !tts_.used);
}

// Replaces the grid's content, so earlier ticks are lost and each new row starts checked. The bar
// is measured in customers handed over, while the total shows the rows made from them; the two
// numbers may differ.
void TFrmXroshot::BitBtn2Click()
{
    const QList<analysis::Recipient>& customers = analysis::HandedRecipients();
    listBar_->setRange(0, int(customers.size()));
    listBar_->setValue(0);
    grid_->setRowCount(0);
    const QList<messaging::XroshotRow> rows = messaging::ReadXroshotRecipients(customers);
    grid_->setRowCount(int(rows.size()));
    // The column order is a contract with gridRows and checkAll: 1 is the check box, 2 the name, 3
    // the mobile number, 4 the other number. Every cell needs an item, because those methods use
    // item() without a null test.
    for (int i = 0; i < rows.size(); ++i) {
        const messaging::XroshotRow& r = rows[i];
        grid_->setItem(i, 0, new QTableWidgetItem(QString::number(i + 1)));
        auto* check = new QTableWidgetItem;
        // Leaving out the selectable and editable flags makes the cell a plain check box. Without
        // the enabled flag a click would not toggle it.
        check->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
        check->setCheckState(Qt::Checked);
        grid_->setItem(i, 1, check);
        grid_->setItem(i, 2, new QTableWidgetItem(r.name));
        grid_->setItem(i, 3, new QTableWidgetItem(r.mobile));
        grid_->setItem(i, 4, new QTableWidgetItem(r.other));
    }
    listBar_->setValue(int(customers.size()));
    total_->setText(formatted(double(rows.size())));
}

// Unchecked rows are included with their flag off, so leaving them out is up to BuildBatches.
// Reading the grid at each send means the ticks count as they stand at that moment.
QList<messaging::XroshotRow> TFrmXroshot::gridRows() const
{
    QList<messaging::XroshotRow> rows;
    for (int row = 0; row < grid_->rowCount(); ++row) {
        messaging::XroshotRow r;
        r.name = grid_->item(row, 2)->text();
        r.mobile = grid_->item(row, 3)->text();
        r.other = grid_->item(row, 4)->text();
        r.checked = grid_->item(row, 1)->checkState() == Qt::Checked;
        rows << r;
    }
    return rows;
}

void TFrmXroshot::checkAll(bool checked)
{
    for (int row = 0; row < grid_->rowCount(); ++row)
        grid_->item(row, 1)->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

// The total is the sum of successes and failures, so the three boxes agree with each other. It
// counts reported results and not submitted recipients, and can therefore lag behind while a run
// is going.
void TFrmXroshot::showCounts()
{
    sent_->setText(formatted(run_.successCount() + run_.failureCount()));
    success_->setText(formatted(run_.successCount()));
    failed_->setText(formatted(run_.failureCount()));
}

void TFrmXroshot::btnSendSmsClick()
{
    sendRun(sms_);
}

void TFrmXroshot::btnSendTTSClick()
{
    sendRun(tts_);
}

// Works in two stages. Up to the check for an empty total, any problem shows a message and returns
// with the buttons and the mode's used flag untouched, so the user can correct the input and press
// again. After that the run is committed: the mode is marked used, the controls are locked and
// run_ is started.
void TFrmXroshot::sendRun(Mode& mode)
{
    if (run_.running())
        return;
    output_->clear();
    userList_->clear();
    for (QLabel* l : {success_, failed_, sent_}) l->setText(QStringLiteral("0"));

    // Read once, so that the send time and the test for a past time refer to the same moment.
    const QDateTime now = Now();
    // A reserved time is joined from its parts with the hyphens removed and the seconds fixed at
    // "00": a yyyy-MM-dd date with hour 09 and minute 30 gives yyyyMMdd093000, 14 characters.
    // Without a reservation the time comes from the current moment.
    const QString sendTime = mode.reserve->isChecked()
                                 ? mode.date->dateText().remove(u'-') + mode.hour->currentText() +
                                       mode.minute->currentText() + QStringLiteral("00")
                                 : messaging::SendTimeText(false, {}, {}, {}, now);
    if (messaging::IsPastSendTime(sendTime, now)) {
        ShowMessage(this, QString::fromUtf8(mode.pastMessage));
        return;
    }
    // The limit is counted in CP949 bytes, where a Hangul syllable takes two and an ASCII
    // character one. A text of 41 syllables is 82 bytes and too long for the 80 of a text message,
    // though it has only 41 characters.
    const QString text = mode.text->toPlainText();
    const struct {
        bool failed;
        const char* message;
    } checks[] = {
        {mode.subject->text().isEmpty(), mode.noSubject},
        {mode.callback->text().isEmpty(), mode.noCallback},
        {text.isEmpty(), mode.noText},
        {!cp949::fits(text, mode.maxBytes), mode.tooLong},
    };
    // Stops at the first failure in the order subject, reply number, empty text, length, so the
    // user sees one message at a time.
    for (const auto& check : checks) {
        if (check.failed) {
            ShowMessage(this, QString::fromUtf8(check.message));
            return;
        }
    }
    // Stays 0 for a text message and for a voice message without answers. Otherwise the typed
    // count is trimmed and converted: " 3 " gives 3, while "3a" or an empty box shows an error and
    // ends the attempt.
    int answers = 0;
    if (mode.kind == XroshotGateway::Kind::Voice && answer_->isChecked()) {
        bool ok = false;
        answers = answerCount_->currentText().trimmed().toInt(&ok);
        if (!ok) {
            ShowError(this, NotIntegerMessage(answerCount_->currentText()));
            return;
        }
    }
    const bool sms = mode.kind == XroshotGateway::Kind::Sms;
    // The choice of number is passed for both kinds, though its control stands on the voice page.
    const messaging::Batches batches = messaging::BuildBatches(
        gridRows(), sms ? messaging::BatchMode::Sms : messaging::BatchMode::Tts,
        selectTel_->currentIndex() == 1 ? messaging::VoiceNumber::Mobile : messaging::VoiceNumber::Phone);
    if (batches.overflow) {
        ShowMessage(this, QString::fromUtf8(messaging::kTooManyBatchesMessage));
        return;
    }
    // From here the box shows how many recipients the batches hold, which replaces the number of
    // rows read into the grid. With every row unchecked there is nobody to send to, and the
    // attempt ends below.
    total_->setText(formatted(batches.total));
    if (batches.total == 0) {
        ShowMessage(this, QStringLiteral("전송할 인원이 없습니다."));
        return;
    }
    // The bar counts batches and not recipients: with three batches it runs from 0 to 3.
    mode.bar->setRange(0, batches.count());
    mode.bar->setValue(0);

    // Holds the fields that are the same for the whole run; the recipients are passed separately
    // in batches.
    XroshotGateway::Batch batch;
    batch.kind = mode.kind;
    batch.subject = mode.subject->text();
    batch.sendTime = sendTime;
    batch.callback = mode.callback->text();
    batch.answerCount = answers;
    batch.text = text;
    // Set before the start because the progress and finished handlers look up the mode here. The
    // button changes also come before it, so that they cannot overwrite what runFinished sets.
    running_ = &mode;
    mode.used = true;
    sms_.send->setEnabled(false);
    tts_.send->setEnabled(false);
    // Connecting again during a run would clear the log and switch the send buttons. runFinished
    // does not turn this button back on.
    bind_->setEnabled(false);
    stop_->setEnabled(true);
    run_.start(batches, batch);
}

void TFrmXroshot::btnStopClick()
{
    run_.stop();
}

// Reached after a complete run and after a stopped one; the closing message tells them apart by
// stopped().
void TFrmXroshot::runFinished()
{
    stop_->setEnabled(false);
    Mode* mode = running_;
    // Cleared before the message is shown, so a late progress signal finds no mode and leaves the
    // bar alone.
    running_ = nullptr;
    if (!mode)
        return;
    // One run of each kind per opening: this kind's button stays off; the other one comes back
    // when it has not run yet.
    mode->send->setEnabled(false);
    // running_ points at one of the two members, so comparing addresses is enough to find the
    // other kind.
    Mode& other = mode == &sms_ ? tts_ : sms_;
    // The connection is asked for again because it may have ended during the run, while canSend_
    // still holds the answer from the time of connecting.
    other.send->setEnabled(canSend_ && !other.used && bound());
    ShowMessage(this, run_.stopped() ? QStringLiteral("전송을 중지하였습니다.")
                                     : QStringLiteral("전송요청을 완료하였습니다...."));
    tabs_->setCurrentWidget(logPage_);
}

// Each tick sets the date to today and proposes an hour, replacing an earlier choice; the minute
// is left as it was. Unticking merely disables the controls, and sendRun then ignores their
// values.
void TFrmXroshot::reserveClick(Mode& mode)
{
    const bool on = mode.reserve->isChecked();
    mode.date->setEnabled(on);
    mode.hour->setEnabled(on);
    mode.minute->setEnabled(on);
    if (on) {
        const QDateTime now = Now();
        mode.date->setDateText(now.date().toString(QStringLiteral("yyyy-MM-dd")));
        // The hour box is not editable, so the proposed text takes effect only if it matches one
        // of the two-digit items from hours().
        mode.hour->setCurrentText(messaging::ReservationHour(now));
    }
}

void TFrmXroshot::chkSmsClick()
{
    reserveClick(sms_);
}

void TFrmXroshot::chkTTSClick()
{
    reserveClick(tts_);
}

void TFrmXroshot::AdvGrid1ClickCell(const QString& text)
{
    const QString current = sms_.text->toPlainText();
    const QString joined = AppendIfFits(current, text, 80);
    // An unchanged text means there was nothing to add or no room within the 80 bytes. Skipping
    // the update then keeps the user's cursor and undo history, which setPlainText would reset.
    if (joined != current) {
        sms_.text->setPlainText(joined);
        // setPlainText puts the cursor back at the start, so it is moved to the end for the user
        // to type on after the symbol.
        sms_.text->moveCursor(QTextCursor::End);
    }
}

void TFrmXroshot::RunPhraseQuery()
{
    if (!Dm)
        return;
    try {
        // The namespace has to be written out: this method has the same name and would hide the
        // function that does the query.
        messaging::RunPhraseQuery(*Dm->QrSMS, theme_->currentIndex());
        // The model is attached again after the query and the captions are set on it afterwards,
        // since running the query can reset them. Columns 0 and 1 are expected to be the number
        // and the text.
        phrases_->setModel(Dm->QrSMS->model());
        phrases_->model()->setHeaderData(0, Qt::Horizontal, QStringLiteral("NO"));
        phrases_->model()->setHeaderData(1, Qt::Horizontal, QStringLiteral("내용"));
    } catch (const StoreError& e) {
        ShowTitledMessage(this, QString::fromUtf8(messaging::kPhraseErrorCaption), e.message());
    }
}

void TFrmXroshot::comEmoticonChange()
{
    RunPhraseQuery();
}

// Replaces the whole message, unlike the palette, which adds to it. A phrase is not measured here;
// one that is too long is refused by sendRun.
void TFrmXroshot::DBGridEh1DblClick()
{
    if (!Dm || !Dm->QrSMS->isOpen())
        return;
    // The row is -1 when no cell is current, and it is compared with the record count before the
    // value is read.
    const int row = phrases_->currentIndex().row();
    if (row < 0 || row >= Dm->QrSMS->recordCount())
        return;
    sms_.text->setPlainText(Dm->QrSMS->value(row, QStringLiteral("atext")).toString());
}

// An empty text ends here with its message. A missing theme shows its message too, but then goes
// on to refresh the list, as a successful save and a store error do.
void TFrmXroshot::BitBtn3Click()
{
    if (!Dm)
        return;
    try {
        const messaging::PhraseSave saved =
            messaging::SavePhrase(Dm->database, theme_->currentIndex(), sms_.text->toPlainText());
        if (saved == messaging::PhraseSave::NoText) {
            ShowMessage(this, messaging::PhraseSaveMessage(saved));
            return;
        }
        if (saved == messaging::PhraseSave::NoTheme)
            ShowMessage(this, messaging::PhraseSaveMessage(saved));
    } catch (const StoreError& e) {
        ShowTitledMessage(this, QString::fromUtf8(messaging::kPhraseErrorCaption), e.message());
    }
    RunPhraseQuery();
}

void TFrmXroshot::BitBtn4Click()
{
    if (!Dm || !Dm->QrSMS->isOpen() || Dm->QrSMS->recordCount() == 0)
        return;
    // With no current cell the row is -1 and becomes 0, so the first phrase is taken. The record
    // count was tested above, so row 0 exists.
    const int row = std::max(0, phrases_->currentIndex().row());
    try {
        messaging::DeletePhrase(Dm->database, Dm->QrSMS->value(row, QStringLiteral("num")).toInt());
    } catch (const StoreError& e) {
        ShowTitledMessage(this, QString::fromUtf8(messaging::kPhraseErrorCaption), e.message());
    }
    RunPhraseQuery();
}

// Needs an id but no connection, because the form sent to the page is built from the id box alone.
// The page opens in the screen registered as "dspWeb", which receives the address, the form data
// and the header as named values.
void TFrmXroshot::openAccountPage(const QString& path)
{
    if (userId_->text().isEmpty()) {
        ShowMessage(this, QStringLiteral("아이디를 입력하세요"));
        return;
    }
    openScreen(QStringLiteral("dspWeb"), this,
               {{QStringLiteral("url"), messaging::XroshotWebAddress() + path},
                {QStringLiteral("data"), messaging::XroshotPageForm(userId_->text())},
                {QStringLiteral("header"), QString::fromLatin1(messaging::kXroshotPageHeader)}});
}

} // namespace kelda::ui
