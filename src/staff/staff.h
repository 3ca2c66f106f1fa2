#pragma once
// Staff who log in, and what each access level may do with the staff list. The rights are
// checked here, in the operations, whatever screen or key led to them.
#include <QString>
#include <QStringList>

#include <optional>

namespace kelda {

class TDm;
class TableCursor;

// Adds the master account with the initial password when there is no staff member at all.
// Gives true when it was added (the login then shows the initial password on its button).
bool EnsureMasterAccount(TableCursor& staff);

enum class LoginOutcome { UnknownUser, WrongPassword, LoggedIn };
struct LoginResult {
    LoginOutcome outcome = LoginOutcome::UnknownUser;
    QString level;
};
// Finds the member by name (case ignored) and checks the password; on success sets LoggedIn,
// CurrentUserName (as typed) and CurrentUserLevel, and replaces an old scrambled password by a
// hash. Leaves the cursor on the member's row.
LoginResult TryLogin(TableCursor& staff, const QString& typedName, const QString& password);

// The login name a typed text stands for among the staff names (in table order): a text with an
// initial consonant ("ㅁㅅㅌ", "마ㅅ") gives the first name it matches (text/initials.h) unless it
// is a name itself; any other text, or one that matches none, stays as typed.
QString CompleteStaffName(const QStringList& names, const QString& typed);

// The refusal texts of the staff list, or nothing when allowed.
std::optional<QString> RefuseAddStaff(const QString& userLevel);
std::optional<QString> RefuseEditStaff(const QString& userLevel, const QString& userName, const QString& rowName);
std::optional<QString> RefuseDeleteStaff(const QString& userLevel, const QString& userName, const QString& rowName);
// Whether the level choice is open when editing this row.
bool MayChangeLevel(const QString& userLevel, const QString& userName, const QString& rowName);

struct StaffPasswords {
    QString password;
    QString confirmation;
};
// Posts the staff row being added or edited: checks the rights again against the stored row
// (a restricted member can change only the own row, never its level), refuses a birthday that
// is no date of its calendar ("양" solar, "음" lunar; empty is allowed), and sets a new password
// hash when both password boxes agree. Gives the refusal text, or nothing when posted; throws
// FieldError for an empty name or a member left without a password, StoreError on a store
// failure.
std::optional<QString> SaveStaff(TableCursor& staff, const StaffPasswords& passwords, const QString& userLevel,
                                 const QString& userName);
// True when the password typed at login is the installation's initial password: the member
// is offered to change it at once.
bool IsInitialPassword(const QString& typedPassword);
// Gives the member on the cursor's current row (the one who just logged in) a new password:
// both boxes alike, not empty, not the initial password. Gives the refusal, or nothing when
// posted; throws FieldError for an empty password, StoreError on a store failure.
std::optional<QString> ChangeOwnPassword(TableCursor& staff, const StaffPasswords& passwords);

// Deletes the current staff row after the same checks; gives the refusal or nothing.
std::optional<QString> DeleteStaff(TableCursor& staff, const QString& userLevel, const QString& userName);

// The staff birthday's solar date this year from the birthday and "양"/"음" (ThisYearDate);
// nothing for a birthday that is no date of its calendar.
std::optional<QString> StaffBirthdayThisYear(const QString& birthDay, const QString& flag, int year);

} // namespace kelda
