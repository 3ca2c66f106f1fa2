#include "messaging/xroshot_gateway.h"

#include "platform/ini_file.h"
#include "platform/program_home.h"
#include "store/settings.h"
#include "text/cp949.h"

#include <QFileInfo>
#include <QMetaObject>
#include <QMutex>

#include <array>

#ifdef _WIN32
#define KELDA_LIBRARY_CALLBACK __stdcall
#else
#define KELDA_LIBRARY_CALLBACK
#endif

namespace kelda::messaging {
namespace {

// The entry points as the library exports them: C calling convention, 32-bit integers,
// zero-terminated CP949 texts.
extern "C" {
using ResultCallback = int32_t(KELDA_LIBRARY_CALLBACK*)(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                                                        int32_t);
using BindFn = int32_t (*)(int32_t, const char*, const char*, const char*, int32_t, ResultCallback, int32_t, int32_t,
                           int32_t*);
using UnbindFn = int32_t (*)(const char*, const char*);
using UserInfoFn = int32_t (*)(const char*, const char*, const char*, const char*, char*, char*, char*, char*, int32_t*);
using MoneyStatusFn = int32_t (*)(const char*, const char*, const char*, const char*, int32_t*, int32_t*, int32_t*,
                                  int32_t*, int32_t*, int32_t*, int32_t*, int32_t*, int32_t*, int32_t*, int32_t*,
                                  int32_t*);
using Submit2Fn = int32_t (*)(int32_t, int32_t, int32_t, const char*, const char*, const char*, const char*, int32_t,
                              const char*, const char*, const char*, int32_t, int32_t, const char*, const char*,
                              const char*, int32_t, const char*);
}

enum Entry { Bind, Unbind, MoneyStatus, Submit, Submit2, UserInfo };
constexpr std::array<const char*, 6> kEntryNames = {"fn_x_bind",   "fn_x_unbind",   "fn_x_money_status",
                                                    "fn_x_submit", "fn_x_submit_2", "fn_x_user_info"};

// The library's callback carries no context: it reaches the gateway that is bound now.
QMutex boundLock;
XroshotGateway* boundGateway = nullptr;

void setBound(XroshotGateway* gateway)
{
    QMutexLocker lock(&boundLock);
    boundGateway = gateway;
}

void clearBound(XroshotGateway* gateway)
{
    QMutexLocker lock(&boundLock);
    if (boundGateway == gateway)
        boundGateway = nullptr;
}

QString iniText(const char* key, const char* def)
{
    const QString value = settings::keldaIni().readString(QStringLiteral("Xroshot"), QLatin1String(key)).trimmed();
    return value.isEmpty() ? QString::fromLatin1(def) : value;
}

QByteArray bytes(const QString& text)
{
    return cp949::encode(text);
}

// A 32-byte text buffer the library fills; read up to its first zero.
QString bufferText(const std::array<char, 32>& buffer)
{
    return cp949::decode(QByteArray(buffer.data(), int(qstrnlen(buffer.data(), buffer.size()))));
}

} // namespace

// What the library calls with each batch's result: the 4th argument is the service code, the
// 5th the batch number, the 7th the charge.
extern "C" int32_t KELDA_LIBRARY_CALLBACK OnSubmitResult(int32_t, int32_t, int32_t, int32_t serviceCode,
                                                           int32_t batchNumber, int32_t, int32_t charge, int32_t)
{
    QMutexLocker lock(&boundLock);
    if (boundGateway)
        boundGateway->deliver(serviceCode, batchNumber, charge);
    return 1;
}

QString CallCodeText(int code)
{
    switch (code) {
    case 1: return QStringLiteral("성공(F)");
    case 2: return QStringLiteral("크로샷에 인증 실패(F)");
    case 3: return QStringLiteral("크로샷 데이타 전송 에러(F)");
    case 4: return QStringLiteral("아직 지원되지 않는 함수(F)");
    case 5: return QStringLiteral("크로샷에 접속 에러(F)");
    case 6: return QStringLiteral("크로샷 응답 없음(F)");
    case 7: return QStringLiteral("FTP/HTTP 전송 에러(F)");
    case 8: return QStringLiteral("착신자수 초과(F)");
    case 9: return QStringLiteral("첨부파일 갯수 초과(F)");
    case 16: return QStringLiteral("첨부파일 없음(F)");
    case 153: return QStringLiteral("기타 에러(F)");
    default: return QStringLiteral("알수 없는 에러(F)");
    }
}

QString ServiceCodeText(int code)
{
    switch (code) {
    case 0: return QStringLiteral("(XR)성공");
    case 1: return QStringLiteral("(XR)잘못된 메시지 종류");
    case 2: return QStringLiteral("(XR)크로샷 미가입자");
    case 3: return QStringLiteral("(XR)데이타 길이 오류");
    case 4: return QStringLiteral("(XR)첨부파일 없음, FTP 실패");
    case 5: return QStringLiteral("(XR)메시지 큐 FULL");
    case 6: return QStringLiteral("(XR)데이타 오류 혹은 일반적인 실패");
    case 7: return QStringLiteral("(XR)크로샷 머니 부족");
    case 8: return QStringLiteral("(XR)크로샷 프로 가입자가 아님");
    case 16: return QStringLiteral("(XR)등록안된 ID(BIND)");
    case 17: return QStringLiteral("(XR)잘못된 비밀번호(BIND)");
    case 18: return QStringLiteral("(XR)TTS 변환 실패");
    case 19: return QStringLiteral("(XR)TTF 변환 실패");
    case 20: return QStringLiteral("(XR)이미 등록되어 있는 가입자");
    default: return QStringLiteral("(XR)알수 없는 에러");
    }
}

QString GatewayFileName()
{
    return libraryFileName(QStringLiteral("x_msggate_r"));
}

QString GatewayServerPath()
{
    return QStringLiteral("/upfile/") + GatewayFileName();
}

QString GatewayConfServerPath()
{
    return QStringLiteral("/upfile/") + QLatin1String(kGatewayConfFile);
}

QString XroshotDomain()
{
    return iniText("Domain", "xroshot.com");
}

QString XroshotWebAddress()
{
    QString web = iniText("Web", "http://www.xroshot.com");
    while (web.endsWith(u'/')) web.chop(1);
    return web;
}

QString XroshotFixedNumber()
{
    return iniText("FixedNumber", "000000000000");
}

QString XroshotPartnerCode()
{
    return iniText("PartnerCode", "57148263");
}

QByteArray XroshotPageForm(const QString& userId)
{
    QByteArray form = "code= " + bytes(XroshotPartnerCode()) + "&userid=" + bytes(userId) + "&domain=" +
                      bytes(XroshotDomain());
    form.append('\0');
    return form;
}

XroshotGateway::XroshotGateway(QObject* parent) : QObject(parent) {}

XroshotGateway::~XroshotGateway()
{
    disconnect();
    unload();
}

bool XroshotGateway::fail(const QString& reason)
{
    error_ = reason;
    if (library_.isLoaded())
        library_.unload();
    for (void*& e : entries_) e = nullptr;
    loaded_ = false;
    return false;
}

bool XroshotGateway::load()
{
    if (loaded_)
        return true;
    error_.clear();
    // Only the program home: a library of that name elsewhere on the search path is not ours.
    const QString path = homeFile(GatewayFileName());
    if (!QFileInfo::exists(path))
        return fail(QStringLiteral("%1 파일이 없습니다.").arg(GatewayFileName()));
    library_.setFileName(path);
    if (!library_.load())
        return fail(QStringLiteral("%1 파일을 읽을 수 없습니다: %2").arg(GatewayFileName(), library_.errorString()));
    for (size_t i = 0; i < kEntryNames.size(); ++i) {
        entries_[i] = reinterpret_cast<void*>(library_.resolve(kEntryNames[i]));
        if (!entries_[i])
            return fail(QStringLiteral("%1 파일에 %2 함수가 없습니다.").arg(GatewayFileName(),
                                                                          QLatin1String(kEntryNames[i])));
    }
    loaded_ = true;
    return true;
}

void XroshotGateway::unload()
{
    if (bound_)
        disconnect();
    if (library_.isLoaded())
        library_.unload();
    for (void*& e : entries_) e = nullptr;
    loaded_ = false;
}

XroshotGateway::ConnectResult XroshotGateway::connectAccount(const QString& userId, const QString& password)
{
    ConnectResult r;
    if (!loaded_) {
        r.message = error_;
        return r;
    }
    userId_ = bytes(userId);
    password_ = bytes(password);
    const QByteArray domain = bytes(XroshotDomain());
    const QByteArray fixed = bytes(XroshotFixedNumber());
    const QByteArray client = kClientAddress;

    // The gateway must be reachable before the library can call back.
    setBound(this);
    int32_t service = -1;
    const int32_t call = reinterpret_cast<BindFn>(entries_[Bind])(1, userId_.constData(), password_.constData(),
                                                                   domain.constData(), 1, &OnSubmitResult, 0, 0,
                                                                   &service);
    if (call != 1) {
        clearBound(this);
        r.message = QStringLiteral("로그인 : ") + CallCodeText(call);
        r.log << r.message;
        password_.fill('\0');
        password_.clear();
        return r;
    }
    const QString loginLine = QStringLiteral("로그인   : ") + ServiceCodeText(service);
    r.log << loginLine;
    if (service != 0) {
        clearBound(this);
        r.outcome = Outcome::Refused;
        password_.fill('\0');
        password_.clear();
        return r;
    }
    bound_ = true;
    r.outcome = Outcome::Bound;

    std::array<char, 32> a{}, b{}, c{}, d{};
    service = -1;
    if (reinterpret_cast<UserInfoFn>(entries_[UserInfo])(userId_.constData(), domain.constData(), fixed.constData(),
                                                         client.constData(), a.data(), b.data(), c.data(), d.data(),
                                                         &service) != 1) {
        r.log << loginLine;
        return r;
    }
    r.account.xroshotNumber = bufferText(a);
    r.account.senderName = bufferText(c);
    r.account.mobile = bufferText(d);
    if (service == 0) {
        r.log << QStringLiteral("  크로샷번호   = ") + r.account.xroshotNumber
              << QStringLiteral("  발송용이름   = ") + r.account.senderName
              << QStringLiteral("  핸드폰번호   = ") + r.account.mobile;
    }

    std::array<int32_t, 11> values{};
    service = -1;
    const QByteArray number = bytes(r.account.xroshotNumber);
    if (reinterpret_cast<MoneyStatusFn>(entries_[MoneyStatus])(
            userId_.constData(), domain.constData(), number.constData(), client.constData(), &values[0], &values[1],
            &values[2], &values[3], &values[4], &values[5], &values[6], &values[7], &values[8], &values[9],
            &values[10], &service) != 1) {
        r.log << loginLine;
        return r;
    }
    if (service != 0)
        return r;
    r.account.status = values[0];
    r.account.paymentMethod = values[1];
    r.account.balance = values[3];
    r.log << QStringLiteral("  크로샷번호   = ") + r.account.xroshotNumber
          << QStringLiteral("  결제방법      = ") + QString::number(r.account.paymentMethod)
          << QStringLiteral("  현재잔액      = ") + QString::number(r.account.balance);
    const int method = r.account.paymentMethod;
    if (r.account.status == 2 && (method == 23 || method == 24 || method == 25)) {
        r.outcome = Outcome::Ready;
    } else {
        r.outcome = Outcome::NotPayable;
        r.message = QStringLiteral("전화요금 합산 청구 등록 후 이용하세요");
    }
    return r;
}

void XroshotGateway::disconnect()
{
    if (bound_ && loaded_)
        reinterpret_cast<UnbindFn>(entries_[Unbind])(userId_.constData(), password_.constData());
    bound_ = false;
    clearBound(this);
    password_.fill('\0');
    password_.clear();
}

int XroshotGateway::submit(const Batch& batch)
{
    if (!loaded_)
        return 0;
    const QByteArray id = userId_;
    const QByteArray domain = bytes(XroshotDomain());
    const QByteArray fixed = bytes(XroshotFixedNumber());
    const QByteArray client = kClientAddress;
    const QByteArray subject = bytes(batch.subject);
    const QByteArray sendTime = bytes(batch.sendTime);
    const QByteArray callback = bytes(batch.callback);
    const QByteArray recipients = bytes(batch.recipients);
    const QByteArray text = bytes(batch.text);
    const bool sms = batch.kind == Kind::Sms;
    return reinterpret_cast<Submit2Fn>(entries_[Submit2])(
        int32_t(batch.kind), 1, 1, id.constData(), domain.constData(), fixed.constData(), client.constData(),
        batch.number, subject.constData(), sendTime.constData(), callback.constData(), batch.answerCount, batch.count,
        recipients.constData(), sms ? text.constData() : "", sms ? "" : text.constData(), 0, "");
}

void XroshotGateway::deliver(int serviceCode, int batchNumber, int charge)
{
    QMetaObject::invokeMethod(
        this, [this, serviceCode, batchNumber, charge] { emit submitResult(serviceCode, batchNumber, charge); },
        Qt::QueuedConnection);
}

} // namespace kelda::messaging
