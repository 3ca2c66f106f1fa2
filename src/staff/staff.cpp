#include "staff/staff.h"

#include "calendar/this_year_date.h"
#include "staff/password.h"
#include "staff/session.h"
#include "store/connection.h"
#include "store/row_rules.h"
#include "store/table_cursor.h"
#include "text/initials.h"

namespace kelda {
namespace {
const QString kMasterOnly = QStringLiteral("사용할 권한이 없습니다.\r\r마스터 권한 사용자만 허용되는 기능입니다.");
const QString kOwnOnly = QStringLiteral("사용할 권한이 없습니다.\r\r본인의 정보만 수정이 가능합니다.");
const QString kMismatch = QStringLiteral("비밀번호가  일치 하지 않습니다.");
} // namespace

bool EnsureMasterAccount(TableCursor& staff)
{
    if (staff.recordCount() > 0)
        return false;
    staff.append();
    staff.setValue(QStringLiteral("dName"), level::Master);
    staff.setValue(QStringLiteral("Passwd"), HashPassword(InitialPassword()));
    staff.setValue(QStringLiteral("Level"), level::Master);
    staff.post();
    return true;
}

LoginResult TryLogin(TableCursor& staff, const QString& typedName, const QString& password)
{
    LoggedIn = false;
    if (!staff.locate(QStringLiteral("dName"), typedName, Qt::CaseInsensitive))
        return {LoginOutcome::UnknownUser, {}};
    const PasswordCheck check = VerifyPassword(staff.text(QStringLiteral("Passwd")), password, PasswordKey());
    if (!check.ok)
        return {LoginOutcome::WrongPassword, {}};
    if (check.needsUpgrade) {
        staff.edit();
        staff.setValue(QStringLiteral("Passwd"), HashPassword(password));
        staff.post();
    }
    CurrentUserName = typedName;
    CurrentUserLevel = staff.text(QStringLiteral("Level"));
    LoggedIn = true;
    return {LoginOutcome::LoggedIn, CurrentUserLevel};
}

QString CompleteStaffName(const QStringList& names, const QString& typed)
{
    if (!SearchesByInitials(typed) || names.contains(typed, Qt::CaseInsensitive))
        return typed;
    for (const QString& name : names)
        if (NameMatches(name, typed))
            return name;
    return typed;
}

std::optional<QString> RefuseAddStaff(const QString& userLevel)
{
    if (userLevel != level::Master)
        return kMasterOnly;
    return std::nullopt;
}

std::optional<QString> RefuseEditStaff(const QString& userLevel, const QString& userName, const QString& rowName)
{
    if (userLevel == level::Master || rowName == userName)
        return std::nullopt;
    return kOwnOnly;
}

std::optional<QString> RefuseDeleteStaff(const QString& userLevel, const QString& userName, const QString& rowName)
{
    if (rowName == userName)
        return QStringLiteral("현재 사용중인 담당자는 삭제할 수 없습니다.");
    if (userLevel != level::Master)
        return kMasterOnly;
    return std::nullopt;
}

bool MayChangeLevel(const QString& userLevel, const QString& userName, const QString& rowName)
{
    Q_UNUSED(userName);
    Q_UNUSED(rowName);
    // Others may edit only their own row, and never its level.
    return userLevel == level::Master;
}

std::optional<QString> SaveStaff(TableCursor& staff, const StaffPasswords& passwords, const QString& userLevel,
                                 const QString& userName)
{
    if (staff.state() == TableCursor::State::Insert) {
        if (auto refusal = RefuseAddStaff(userLevel))
            return refusal;
    } else if (staff.state() == TableCursor::State::Edit) {
        // The stored row decides, not the values being edited.
        const QVariant key = staff.currentKey();
        const QString storedName = store::scalar(staff.database(), QStringLiteral("SELECT dName FROM Damdang WHERE Num = ?"), {key}).toString();
        const QString storedLevel = store::scalar(staff.database(), QStringLiteral("SELECT Level FROM Damdang WHERE Num = ?"), {key}).toString();
        if (auto refusal = RefuseEditStaff(userLevel, userName, storedName))
            return refusal;
        if (userLevel != level::Master && staff.text(QStringLiteral("Level")) != storedLevel)
            return kMasterOnly;
    } else {
        return std::nullopt;
    }
    const QString birthDay = staff.text(QStringLiteral("BirthDay"));
    if (auto refusal = RefuseDateBox(QStringLiteral("생일"), birthDay, staff.text(QStringLiteral("Em"))))
        return refusal;

    if (passwords.password == passwords.confirmation && !passwords.password.isEmpty()) {
        staff.setValue(QStringLiteral("Passwd"), HashPassword(passwords.password));
    } else if (!passwords.password.isEmpty() || !passwords.confirmation.isEmpty()) {
        return kMismatch;
    }
    // A member kept without a password (an old row) gets one before anything else is saved.
    CheckFieldValue(staff.table(), QStringLiteral("Passwd"), staff.value(QStringLiteral("Passwd")));
    staff.post();
    return std::nullopt;
}

bool IsInitialPassword(const QString& typedPassword)
{
    return !typedPassword.isEmpty() && typedPassword == InitialPassword();
}

std::optional<QString> ChangeOwnPassword(TableCursor& staff, const StaffPasswords& passwords)
{
    if (staff.isEmpty())
        throw StoreError(QStringLiteral("선택된 담당자가 없습니다."));
    if (passwords.password != passwords.confirmation)
        return kMismatch;
    CheckFieldValue(staff.table(), QStringLiteral("Passwd"), passwords.password);
    if (IsInitialPassword(passwords.password))
        return QStringLiteral("초기 비밀번호와 다른 비밀번호를 입력하십시오.");
    staff.edit();
    try {
        staff.setValue(QStringLiteral("Passwd"), HashPassword(passwords.password));
        staff.post();
    } catch (...) {
        staff.cancel();
        throw;
    }
    return std::nullopt;
}

std::optional<QString> DeleteStaff(TableCursor& staff, const QString& userLevel, const QString& userName)
{
    if (staff.isEmpty())
        return std::nullopt;
    if (auto refusal = RefuseDeleteStaff(userLevel, userName, staff.text(QStringLiteral("dName"))))
        return refusal;
    staff.remove();
    return std::nullopt;
}

std::optional<QString> StaffBirthdayThisYear(const QString& birthDay, const QString& flag, int year)
{
    return ThisYearDate(birthDay, flag, year);
}

} // namespace kelda
