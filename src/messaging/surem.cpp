/*
 * Wraps the Surem client library so the rest of the program can work with QString and small result
 * structs. load() must succeed before any service call; until then the calls answer -1 without
 * entering the library. Each call turns its texts into CP949 bytes, passes them through a resolved
 * function pointer and hands the service's code back unchanged. The partner code and the company
 * text are added here, so callers do not supply them.
 */
#include "messaging/surem.h"

#include "platform/ini_file.h"
#include "platform/program_home.h"
#include "store/settings.h"
#include "text/cp949.h"

#include <QFileInfo>

#include <cmath>

namespace kelda::messaging {
namespace {

// The result is a temporary in the calls below: its constData() stays valid until the whole call
// expression ends, and must not be kept longer.
QByteArray bytes(const QString& text)
{
    return cp949::encode(text);
}

QString readSurem(const QString& key, const QString& def)
{
    const QString value = settings::keldaIni().readString(QStringLiteral("Surem"), key);
    // An empty entry counts as not set, so clearing a value in the ini file brings the default
    // back.
    return value.isEmpty() ? def : value;
}

} // namespace

// Ask only for a code already known to be a failure. 0 reads as a duplicate number here although
// connect and close use it for success, and the accepted codes 1 and 79 fall through to the
// unknown error. -1 is also what the wrapper itself returns while no library is loaded.
QString SuremErrorText(int code)
{
    switch (code) {
    case -3: return QStringLiteral("잘못된 패킷 사이즈 수신");
    case -2: return QStringLiteral("잘못된 패킷 사이즈 전송");
    case -1: return QStringLiteral("접속 실패");
    case 0: return QStringLiteral("전화번호 중복");
    case 11: return QStringLiteral("전화번호 이상");
    case 21: return QStringLiteral("서버 접속 실패");
    case 22: return QStringLiteral("서버 전송 실패");
    case 23: return QStringLiteral("결과 수신 실패");
    case 41: return QStringLiteral("타 회사 가입고객 또는 미가입 아이디");
    case 67: return QStringLiteral("잔액부족");
    case 68: return QStringLiteral("고객사 코드 이상");
    case 73: return QStringLiteral("미등록 회원 또는 기본료미납");
    case 77: return QStringLiteral("호출할 메시지의 내용이 없음.");
    case 78: return QStringLiteral("국번 또는 전화번호 뒤 4자리 이상");
    case 80: return QStringLiteral("이동통사 번호 이상");
    case 82: return QStringLiteral("\"700\",\"800\" 금지업체");
    case 84: return QStringLiteral("예약일자 이상");
    case 85: return QStringLiteral("호출 URL이 없음");
    case 88: return QStringLiteral("데이터 포맷 오류, 비밀번호 맞지 않음 ,기타 오류");
    default: return QStringLiteral("알수 없는 오류");
    }
}

QString SuremLibraryFileName()
{
    return libraryFileName(QStringLiteral("surem"));
}

QString SuremLibraryPath()
{
    return homeFile(SuremLibraryFileName());
}

QString SuremPartnerCode()
{
    return readSurem(QStringLiteral("PartnerCode"), QStringLiteral("KM-R4T-QB"));
}

QString SuremSite()
{
    QString site = readSurem(QStringLiteral("Site"), QStringLiteral("http://www.surem.com"));
    while (site.endsWith('/')) site.chop(1);
    return site;
}

QString SuremTelephone()
{
    return readSurem(QStringLiteral("Tel"), QStringLiteral("1588-4640"));
}

QString SuremCompany()
{
    return QStringLiteral("타빅시스템");
}

int SuremAffordable(int balance, int unitPrice)
{
    // SuremBalance and SuremLogin start with a unit price of 0, so a result that was never filled
    // gives 0 here instead of a division by zero.
    if (unitPrice <= 0) return 0;
    return int(std::lround(double(balance) / double(unitPrice)));
}

// QLibrary does not unload the file when it is destroyed, so this has to be done explicitly.
SuremLibrary::~SuremLibrary()
{
    unload();
}

bool SuremLibrary::load(const QString& path, QString* message)
{
    // Clears the old pointers first, so every failure below leaves loaded() false.
    unload();
    if (!QFileInfo::exists(path)) {
        if (message) *message = QStringLiteral("%1 파일이 없습니다.").arg(QFileInfo(path).fileName());
        return false;
    }
    library_.setFileName(path);
    if (!library_.load()) {
        if (message)
            *message = QStringLiteral("%1 파일을 읽을 수 없습니다.\r%2").arg(QFileInfo(path).fileName(), library_.errorString());
        return false;
    }
    struct Entry {
        const char* name;
        QFunctionPointer* target;
    };
    // The addresses are collected here and reach the members only when all six are found, so
    // loaded(), which looks at sendFn_ alone, stands for the full set.
    QFunctionPointer found[6] = {};
    const Entry entries[] = {{"SMSConnect", &found[0]}, {"SMSClose", &found[1]},    {"UserLogin", &found[2]},
                             {"UserCashCheck", &found[3]}, {"SMSSend", &found[4]}, {"SMSUnitSend", &found[5]}};
    for (const Entry& e : entries) {
        *e.target = library_.resolve(e.name);
        if (!*e.target) {
            if (message)
                *message = QStringLiteral("%1 파일에 %2 기능이 없습니다.")
                               .arg(QFileInfo(path).fileName(), QString::fromLatin1(e.name));
            // The members are still null at this point, so releasing the file is all there is to
            // undo.
            library_.unload();
            return false;
        }
    }
    // The indexes follow the order of entries above. The casts accept any pairing, so a changed
    // order or signature compiles and fails only when the function is called.
    connectFn_ = reinterpret_cast<ConnectFn>(found[0]);
    closeFn_ = reinterpret_cast<CloseFn>(found[1]);
    loginFn_ = reinterpret_cast<LoginFn>(found[2]);
    cashCheckFn_ = reinterpret_cast<CashCheckFn>(found[3]);
    sendFn_ = reinterpret_cast<SendFn>(found[4]);
    unitSendFn_ = reinterpret_cast<UnitSendFn>(found[5]);
    return true;
}

void SuremLibrary::unload()
{
    if (!loaded()) return;
    // The pointers are cleared before the file is released, so none is left pointing into unloaded
    // code.
    cashCheckFn_ = nullptr;
    loginFn_ = nullptr;
    connectFn_ = nullptr;
    closeFn_ = nullptr;
    sendFn_ = nullptr;
    unitSendFn_ = nullptr;
    library_.unload();
}

SuremBalance SuremLibrary::cashCheck(const QString& userId)
{
    SuremBalance result;
    // The untouched result carries code -1 and zero amounts, which SuremAccepted refuses.
    if (!loaded()) return result;
    result.code = cashCheckFn_(bytes(userId).constData(), bytes(SuremPartnerCode()).constData(), 0, &result.balance,
                               &result.unitPrice);
    return result;
}

SuremLogin SuremLibrary::login(const QString& userId, const QString& password)
{
    SuremLogin result;
    if (!loaded()) return result;
    // Buffers one byte larger than the service fills, so a full one still ends in a zero.
    char name[33] = {};
    char p1[11] = {}, p2[11] = {}, p3[11] = {};
    // The service writes into these buffers without being told their sizes. They start zeroed, so
    // a field it leaves alone decodes to an empty text.
    result.code = loginFn_(bytes(userId).constData(), bytes(password).constData(), name, p1, p2, p3, &result.balance,
                           &result.unitPrice);
    result.senderName = cp949::decode(QByteArray(name));
    result.phone1 = cp949::decode(QByteArray(p1));
    result.phone2 = cp949::decode(QByteArray(p2));
    result.phone3 = cp949::decode(QByteArray(p3));
    return result;
}

int SuremLibrary::connect(int* handle)
{
    // RunSuremRequest takes any code but 0 as a failed connect, so a run without a loaded library
    // ends before the first send.
    if (!loaded()) return -1;
    return connectFn_(handle);
}

int SuremLibrary::close(int handle)
{
    if (!loaded()) return -1;
    return closeFn_(handle);
}

// The texts are all plain char pointers, so the compiler does not notice two of them swapped. The
// order here is the recipient's phone parts, the recipient's name, then the sender's phone parts;
// unitSend has the sender's parts first and the recipient's name before the recipient's parts.
int SuremLibrary::send(int handle, const SuremCounters& counters, const SuremSender& sender,
                       const SuremRecipient& recipient, const QString& message, const QString& sendDate,
                       const QString& sendTime, int* balance)
{
    if (!loaded()) return -1;
    // The function writes two integers, so both need a place even though the second is dropped.
    // Starting at 0 gives the caller a defined balance when the service sets none.
    int left = 0, unused = 0;
    const int code =
        sendFn_(handle, counters.countForConnection, counters.numberInConnection, counters.numberInRequest,
                bytes(sender.userId).constData(), bytes(sender.name).constData(), bytes(SuremPartnerCode()).constData(),
                bytes(SuremCompany()).constData(), bytes(recipient.phone1).constData(),
                bytes(recipient.phone2).constData(), bytes(recipient.phone3).constData(),
                bytes(recipient.name).constData(), bytes(sender.phone1).constData(), bytes(sender.phone2).constData(),
                bytes(sender.phone3).constData(), bytes(message).constData(), bytes(sendDate).constData(),
                bytes(sendTime).constData(), &left, &unused);
    if (balance) *balance = left;
    return code;
}

// Takes no handle and no counters, so it stands apart from the connect, send and close sequence.
int SuremLibrary::unitSend(const SuremSender& sender, const SuremRecipient& recipient, const QString& message)
{
    if (!loaded()) return -1;
    return unitSendFn_(bytes(sender.userId).constData(), bytes(sender.name).constData(),
                       bytes(SuremPartnerCode()).constData(), bytes(SuremCompany()).constData(),
                       bytes(sender.phone1).constData(), bytes(sender.phone2).constData(),
                       bytes(sender.phone3).constData(), bytes(recipient.name).constData(),
                       bytes(recipient.phone1).constData(), bytes(recipient.phone2).constData(),
                       bytes(recipient.phone3).constData(), bytes(message).constData(), "00000000", "000000", 1);
}

bool LoadSuremLibrary(SuremLibrary& library, QString* message)
{
    return library.load(SuremLibraryPath(), message);
}

} // namespace kelda::messaging
