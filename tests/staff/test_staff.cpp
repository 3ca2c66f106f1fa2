// Staff, passwords and their rights, on a real store.
#include "calendar/solar_lunar.h"
#include "calendar/this_year_date.h"
#include "fixed_clock.h"
#include "platform/ini_file.h"
#include "staff/password.h"
#include "staff/session.h"
#include "staff/staff.h"
#include "store/connection.h"
#include "store/dm.h"
#include "store/row_rules.h"
#include "store_fixture.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>

using namespace kelda;
using kelda::test::StoreFixture;

namespace {

// Goes through SaveStaff with master rights, so a test starts from a row stored as the program
// itself would store it, with the password typed alike in both boxes. The ASSERT ends only this
// helper: after a refused save the test is marked failed but runs on, with the appended row still
// pending in the cursor.
void addStaff(TableCursor& staff, const QString& name, const QString& lvl, const QString& password)
{
    staff.append();
    staff.setValue("dName", name);
    staff.setValue("Level", lvl);
    ASSERT_FALSE(SaveStaff(staff, {password, password}, level::Master, level::Master).has_value());
}

// Asks the database directly rather than the cursor, so a check sees what was really written and
// not a value still held in an open edit.
QString storedPassword(StoreFixture& f, const QString& name)
{
    return store::scalar(f.db(), "SELECT Passwd FROM Damdang WHERE dName = ?", {name}).toString();
}

} // namespace

TEST(Password, ScrambleRoundTripsEveryByteStringForEveryKey)
{
    // The fixed seed makes every run use the same texts and keys, so a failing case can be
    // repeated.
    QRandomGenerator rng(20261215);
    for (int i = 0; i < 2000; ++i) {
        // The upper bound is exclusive: texts have 0 to 39 bytes and keys 0 to 11, so the empty
        // text and the empty key are covered too. Both may hold zero bytes, which rules out
        // treating them as C strings anywhere in the scrambling.
        QByteArray text(int(rng.bounded(0, 40)), '\0');
        QByteArray key(int(rng.bounded(0, 12)), '\0');
        for (char& c : text)
            c = char(rng.bounded(256));
        for (char& c : key)
            c = char(rng.bounded(256));
        const QByteArray scrambled = ScramblePassword(text, key, true);
        // Scrambling only turns bits within each byte, so the length must stay the same.
        ASSERT_EQ(scrambled.size(), text.size());
        ASSERT_EQ(ScramblePassword(scrambled, key, false), text) << "key of " << key.size() << " bytes";
    }
}

TEST(Password, ScrambleRotatesOddPositionsRightAndEvenLeft)
{
    // Worked by hand: key sum of "trupavek" is 882; '0' turns right by 6, '8' left by 4,
    // '5' right by 7, '7' left by 2.
    EXPECT_EQ(ScramblePassword("0857", "trupavek", true), QByteArray("\xC0\x83\x6A\xDC"));
    struct Case {
        unsigned char in;
        int count;
        unsigned char out;
    };
    // A positive count turns right and a negative one left, modulo 8. For 0x81 (10000001), -9 is
    // one step left and gives 00000011, or 0x03, while 9 is one step right and gives 11000000, or
    // 0xC0. Counts of 0 and 8 change nothing. The values must be unsigned, or the high bit would
    // be dragged along when shifting right.
    const Case cases[] = {{0x01, 1, 0x80}, {0x80, -1, 0x01}, {0xA5, 8, 0xA5}, {0xA5, 0, 0xA5},
                          {0x81, -9, 0x03}, {0x81, 9, 0xC0}, {0x0F, 4, 0xF0}};
    for (const Case& c : cases)
        EXPECT_EQ(RotateByte(c.in, c.count), c.out) << int(c.in) << " by " << c.count;
}

// VerifyPassword takes two kinds of stored value. A hash ignores the key argument, which is why
// "any" will do, and never asks for an upgrade. A legacy value verifies only under the key that
// made it and then reports needsUpgrade, which tells the login to replace it.
TEST(Password, HashesVerifyAndOldValuesOnlyWithTheirKey)
{
    const QString hash = HashPassword(QStringLiteral("비밀1234"));
    EXPECT_TRUE(IsPasswordHash(hash));
    // Two hashes of the same password differ, so stored values can't be compared with each other;
    // a check has to go through VerifyPassword.
    EXPECT_NE(hash, HashPassword(QStringLiteral("비밀1234"))) << "salted";
    EXPECT_TRUE(VerifyPassword(hash, QStringLiteral("비밀1234"), "any").ok);
    EXPECT_FALSE(VerifyPassword(hash, QStringLiteral("비밀1235"), "any").ok);
    EXPECT_FALSE(VerifyPassword(hash, QStringLiteral("비밀1234"), "any").needsUpgrade);

    const QString legacy = LegacyPasswordValue(QStringLiteral("0857"), "trupavek");
    const PasswordCheck ok = VerifyPassword(legacy, QStringLiteral("0857"), "trupavek");
    EXPECT_TRUE(ok.ok);
    EXPECT_TRUE(ok.needsUpgrade);
    EXPECT_FALSE(VerifyPassword(legacy, QStringLiteral("0857"), "otherkey").ok);
    EXPECT_FALSE(VerifyPassword(legacy, QStringLiteral("0858"), "trupavek").ok);
    EXPECT_TRUE(VerifyPassword(QString(), QString(), "trupavek").ok) << "an empty password logs in with an empty field";
}

// The master row is added only to an empty table, and the return value says whether that happened.
// Its name and its level are the same text, which is why level::Master serves below as a level, as
// a login name and as the name to look up.
TEST(Login, FirstStartAddsTheMasterWithTheInitialPassword)
{
    StoreFixture f;
    TableCursor& staff = *f.dm().DbDamdang;
    ASSERT_TRUE(EnsureMasterAccount(staff));
    EXPECT_EQ(f.count("Damdang"), 1);
    // This reads through the cursor, so EnsureMasterAccount must leave it on the row it has just
    // added.
    EXPECT_EQ(staff.text("Level"), level::Master);
    EXPECT_TRUE(IsPasswordHash(storedPassword(f, level::Master)));
    EXPECT_FALSE(EnsureMasterAccount(staff)) << "only when there is nobody";

    EXPECT_EQ(TryLogin(staff, level::Master, "0857").outcome, LoginOutcome::LoggedIn);
    // LoggedIn and the CurrentUser values are global, set by a successful TryLogin. They outlive
    // the cursor and the fixture of a test.
    EXPECT_TRUE(LoggedIn);
    EXPECT_EQ(CurrentUserLevel, level::Master);
}

TEST(Login, NameIgnoresCaseWrongPasswordThenRightOne)
{
    StoreFixture f;
    TableCursor& staff = *f.dm().DbDamdang;
    addStaff(staff, "Kim", level::Restricted, "pw1");
    EXPECT_EQ(TryLogin(staff, "Lee", "pw1").outcome, LoginOutcome::UnknownUser);
    EXPECT_EQ(TryLogin(staff, "KIM", "wrong").outcome, LoginOutcome::WrongPassword);
    // The login in the test above leaves this flag true when both run in one process, so the check
    // also needs the flag to be reset before or by a failed attempt.
    EXPECT_FALSE(LoggedIn);
    const LoginResult r = TryLogin(staff, "KIM", "pw1");
    EXPECT_EQ(r.outcome, LoginOutcome::LoggedIn);
    // The stored name is "Kim". The comparison ignores case, but the session keeps what was typed,
    // so later comparisons with the stored name can meet a different case.
    EXPECT_EQ(CurrentUserName, "KIM") << "the name as typed";
    EXPECT_EQ(CurrentUserLevel, level::Restricted);
}

TEST(Login, OldScrambledValueBecomesAHashAtLogin)
{
    StoreFixture f;
    // Written by SQL because SaveStaff would store a hash. The cursor doesn't see such a row by
    // itself, hence the refresh before the login.
    f.sql("INSERT INTO Damdang (dName, Passwd, Level) VALUES (?, ?, ?)",
          {"박과장", LegacyPasswordValue("4321", PasswordKey()), level::Master});
    TableCursor& staff = *f.dm().DbDamdang;
    staff.refresh();
    EXPECT_EQ(TryLogin(staff, "박과장", "1234").outcome, LoginOutcome::WrongPassword);
    // A wrong password must leave the old value as it is. Hashing whatever was typed would lock
    // the member out and let the wrong password in next time.
    EXPECT_FALSE(IsPasswordHash(storedPassword(f, "박과장")));
    EXPECT_EQ(TryLogin(staff, "박과장", "4321").outcome, LoginOutcome::LoggedIn);
    EXPECT_TRUE(IsPasswordHash(storedPassword(f, "박과장")));
    EXPECT_EQ(TryLogin(staff, "박과장", "4321").outcome, LoginOutcome::LoggedIn) << "the hash verifies next time";

    // The key is an installation setting: an old value made under another key does not verify.
    IniFile(f.home().file("Kelda.ini")).writeString("Security", "PasswordKey", "newkey");
    f.sql("INSERT INTO Damdang (dName, Passwd, Level) VALUES ('최', ?, ?)",
          {LegacyPasswordValue("1", "trupavek"), level::Master});
    staff.refresh();
    EXPECT_EQ(TryLogin(staff, "최", "1").outcome, LoginOutcome::WrongPassword);
}

// The Refuse functions, SaveStaff and DeleteStaff return the message to show, or nothing when the
// action is allowed, so EXPECT_FALSE means "permitted". RefuseEditStaff and MayChangeLevel take
// the level and name of the acting user first, then the name on the row concerned.
TEST(StaffRights, RestrictedMemberEditsOnlyTheOwnRowAndNeverItsLevel)
{
    StoreFixture f;
    TableCursor& staff = *f.dm().DbDamdang;
    addStaff(staff, "boss", level::Master, "a");
    addStaff(staff, "clerk", level::Restricted, "b");
    const QString own = QStringLiteral("사용할 권한이 없습니다.\r\r본인의 정보만 수정이 가능합니다.");
    const QString masterOnly = QStringLiteral("사용할 권한이 없습니다.\r\r마스터 권한 사용자만 허용되는 기능입니다.");

    EXPECT_EQ(RefuseEditStaff(level::Restricted, "clerk", "boss"), own);
    EXPECT_FALSE(RefuseEditStaff(level::Restricted, "clerk", "clerk"));
    EXPECT_FALSE(MayChangeLevel(level::Restricted, "clerk", "clerk"));
    EXPECT_TRUE(MayChangeLevel(level::Master, "boss", "clerk"));
    EXPECT_EQ(RefuseAddStaff(level::Restricted), masterOnly);
    EXPECT_EQ(RefuseAddStaff("관리자"), masterOnly) << "only the exact master level";

    // The operation checks again, against the stored row: a renamed row does not pass as one's own.
    ASSERT_TRUE(staff.locate("dName", "boss"));
    // The pending name now equals the acting user's, so a check against the edit buffer would let
    // clerk take over the row of boss. Only the name still in the store tells whose row it is.
    staff.edit();
    staff.setValue("dName", "clerk");
    EXPECT_EQ(SaveStaff(staff, {}, level::Restricted, "clerk"), own);
    staff.cancel();

    ASSERT_TRUE(staff.locate("dName", "clerk"));
    // The row is clerk's own, so the edit as such is allowed and the refusal comes from the
    // changed level alone. That is why the message differs from the one for another member's row.
    staff.edit();
    staff.setValue("Level", level::Master);
    EXPECT_EQ(SaveStaff(staff, {}, level::Restricted, "clerk"), masterOnly);
    staff.cancel();
    // Read from the store after the cancel, to show that the refused level was not written before
    // the check.
    EXPECT_EQ(store::scalar(f.db(), "SELECT Level FROM Damdang WHERE dName='clerk'").toString(), level::Restricted);

    // No new locate is needed, as cancelling leaves the cursor on clerk's row. With the level
    // untouched, the same member can now save an ordinary field.
    staff.edit();
    staff.setValue("Tel1", "02-123-4567");
    EXPECT_FALSE(SaveStaff(staff, {}, level::Restricted, "clerk"));
    EXPECT_EQ(store::scalar(f.db(), "SELECT Tel1 FROM Damdang WHERE dName='clerk'").toString(), "02-123-4567");

    // Not done with addStaff, which always saves as master. The passwords match and a name is
    // given, so only the missing right can refuse this row.
    staff.append();
    staff.setValue("dName", "intruder");
    EXPECT_EQ(SaveStaff(staff, {"x", "x"}, level::Restricted, "clerk"), masterOnly);
    staff.cancel();
    EXPECT_EQ(f.count("Damdang"), 2);
}

// DeleteStaff acts on the row the cursor stands on, with the acting user's level and name as
// arguments, so each step locates its victim first.
TEST(StaffRights, DeletingSelfIsRefusedOtherMastersCanGo)
{
    StoreFixture f;
    TableCursor& staff = *f.dm().DbDamdang;
    addStaff(staff, "boss", level::Master, "a");
    addStaff(staff, "boss2", level::Master, "b");
    addStaff(staff, "clerk", level::Restricted, "c");
    ASSERT_TRUE(staff.locate("dName", "boss"));
    EXPECT_EQ(DeleteStaff(staff, level::Master, "boss"), QStringLiteral("현재 사용중인 담당자는 삭제할 수 없습니다."));
    ASSERT_TRUE(staff.locate("dName", "boss2"));
    // A restricted member is refused even for somebody else's row. The refused call leaves the
    // cursor on boss2, and the master's call two lines down relies on that.
    EXPECT_TRUE(DeleteStaff(staff, level::Restricted, "clerk").has_value());
    EXPECT_EQ(f.count("Damdang"), 3);
    EXPECT_FALSE(DeleteStaff(staff, level::Master, "boss"));
    EXPECT_EQ(f.count("Damdang"), 2);
    // The count alone would not show which row went, so the name is looked up as well.
    EXPECT_EQ(store::scalar(f.db(), "SELECT COUNT(*) FROM Damdang WHERE dName='boss2'").toInt(), 0);
}

// Two empty boxes mean "keep the password", two equal ones set it, and anything else is refused,
// including a difference in case only.
TEST(StaffRights, PasswordBoxesMustAgree)
{
    StoreFixture f;
    TableCursor& staff = *f.dm().DbDamdang;
    addStaff(staff, "kim", level::Master, "old");
    // Read once, before the loop, so the order of the cases matters: the one that changes the
    // password has to stay last, or the cases after it would compare with an outdated value.
    const QString before = storedPassword(f, "kim");
    const QString mismatch = QStringLiteral("비밀번호가  일치 하지 않습니다.");
    struct Case {
        QString password, confirmation;
        bool refused;
        bool changes;
    };
    const Case cases[] = {{"", "new", true, false}, {"new", "", true, false}, {"new", "neW", true, false},
                          {"", "", false, false}, {"new", "new", false, true}};
    for (const Case& c : cases) {
        ASSERT_TRUE(staff.locate("dName", "kim"));
        staff.edit();
        const auto r = SaveStaff(staff, {c.password, c.confirmation}, level::Master, "kim");
        EXPECT_EQ(r.has_value(), c.refused) << c.password.toStdString() << "/" << c.confirmation.toStdString();
        // Guards the dereference, since an accepted save returns an empty optional.
        if (r) {
            EXPECT_EQ(*r, mismatch);
        }
        // Runs after accepted saves too, so that every case starts without an open edit.
        staff.cancel();
        const QString now = storedPassword(f, "kim");
        EXPECT_EQ(now != before, c.changes);
        if (c.changes) {
            EXPECT_TRUE(VerifyPassword(now, "new", PasswordKey()).ok);
        }
    }
}

// Missing input is reported differently from a refusal: SaveStaff throws a FieldError naming the
// field, so a caller has to handle both the returned message and the exception.
TEST(StaffRights, NobodyIsSavedWithoutANameOrAPassword)
{
    StoreFixture f;
    TableCursor& staff = *f.dm().DbDamdang;
    staff.append();
    staff.setValue("dName", "신입");
    try {
        SaveStaff(staff, {}, level::Master, level::Master);
        // Reached only when nothing was thrown. ADD_FAILURE records the error without leaving the
        // test, so the remaining checks still run.
        ADD_FAILURE() << "a new member without a password was saved";
    } catch (const FieldError& e) {
        EXPECT_EQ(e.field(), "Passwd");
        EXPECT_EQ(e.message(), QStringLiteral("비밀번호를 입력하십시오."));
    }
    // The failed save left the appended row open, so the same row is used again, now with a
    // password but a name of one blank, which counts as no name.
    staff.setValue("dName", " ");
    try {
        SaveStaff(staff, {"pw", "pw"}, level::Master, level::Master);
        ADD_FAILURE() << "a member without a name was saved";
    } catch (const FieldError& e) {
        EXPECT_EQ(e.field(), "dName");
    }
    staff.cancel();
    EXPECT_EQ(f.count("Damdang"), 0);

    // A member stored without a password (an old row) gets one before other changes are kept.
    f.sql("INSERT INTO Damdang (dName, Passwd, Level) VALUES ('옛직원', '', ?)", {level::Restricted});
    staff.refresh();
    ASSERT_TRUE(staff.locate("dName", "옛직원"));
    staff.edit();
    staff.setValue("Tel1", "02-555-0000");
    EXPECT_THROW(SaveStaff(staff, {}, level::Master, level::Master), FieldError);
    // The edit survives the exception: the same pending change is saved by calling again with a
    // password, without another edit() or setValue().
    EXPECT_FALSE(SaveStaff(staff, {"pw", "pw"}, level::Master, level::Master));
    EXPECT_TRUE(VerifyPassword(storedPassword(f, "옛직원"), "pw", PasswordKey()).ok);
}

// ChangeOwnPassword takes no name, so a login has to come first: the member changed is the one
// TryLogin recorded.
TEST(Login, TheInitialPasswordIsChangedForANewOne)
{
    StoreFixture f;
    TableCursor& staff = *f.dm().DbDamdang;
    ASSERT_TRUE(EnsureMasterAccount(staff));
    addStaff(staff, "kim", level::Restricted, "own");
    EXPECT_TRUE(IsInitialPassword(InitialPassword()));
    EXPECT_FALSE(IsInitialPassword("own"));
    EXPECT_FALSE(IsInitialPassword(""));

    ASSERT_EQ(TryLogin(staff, level::Master, InitialPassword()).outcome, LoginOutcome::LoggedIn);
    // The three rejected inputs come back in two ways: differing boxes and the unchanged initial
    // password return a message, while empty boxes throw. In SaveStaff two empty boxes mean
    // "keep", but here a new password is required.
    EXPECT_EQ(ChangeOwnPassword(staff, {"new1", "new2"}), QStringLiteral("비밀번호가  일치 하지 않습니다."));
    EXPECT_THROW(ChangeOwnPassword(staff, {"", ""}), FieldError);
    EXPECT_TRUE(ChangeOwnPassword(staff, {InitialPassword(), InitialPassword()}).has_value())
        << "the initial password again is no change";
    EXPECT_TRUE(VerifyPassword(storedPassword(f, level::Master), InitialPassword(), PasswordKey()).ok);

    EXPECT_FALSE(ChangeOwnPassword(staff, {"new1", "new1"}));
    // The change opens and closes its own edit. A cursor left editing would disturb whatever uses
    // the shared staff table next.
    EXPECT_EQ(staff.state(), TableCursor::State::Browse);
    EXPECT_TRUE(VerifyPassword(storedPassword(f, level::Master), "new1", PasswordKey()).ok);
    EXPECT_FALSE(VerifyPassword(storedPassword(f, level::Master), InitialPassword(), PasswordKey()).ok);
    EXPECT_TRUE(VerifyPassword(storedPassword(f, "kim"), "own", PasswordKey()).ok) << "only the member who logged in";
    EXPECT_EQ(TryLogin(staff, level::Master, InitialPassword()).outcome, LoginOutcome::WrongPassword);
    EXPECT_EQ(TryLogin(staff, level::Master, "new1").outcome, LoginOutcome::LoggedIn);
}

// The birth year is replaced by the year asked for. A lunar date is then converted, and if it
// falls into the next solar year, the lunar year before is used: for 2024, 12-15 would be
// 2025-01-14, so the one of lunar 2023 is taken, 2024-01-25.
TEST(StaffBirthday, SolarKeepsTheDayLunarLateInTheYearTakesLastLunarYear)
{
    struct Case {
        const char* birthDay;
        const char* flag;
        int year;
        std::optional<QString> expected;
    };
    // 02-29 may come out for a year without that day, because 1984-02-29 is a real date, whereas a
    // solar 02-30 exists in no year and gives nothing. Callers therefore can't count on the text
    // being a valid date. A blank mask or an unknown calendar flag also gives nothing.
    const Case cases[] = {
        {"1980-05-17", "양", 2024, QString("2024-05-17")},
        {"1984-02-29", "양", 2025, QString("2025-02-29")}, // the day is not checked
        {"1970-12-15", "음", 2024, QString("2024-01-25")}, // lunar 2024-12-15 is 2025-01-14
        {"1975-01-01", "음", 2024, QString("2024-02-10")}, // Seollal 2024
        {"    -  -  ", "양", 2024, std::nullopt},
        {"1980-05-17", "x", 2024, std::nullopt},
        // A birthday that is no date of its calendar gives nothing; lunar months have a 30th.
        {"1999-13-45", "양", 2024, std::nullopt},
        {"1970-02-30", "양", 2024, std::nullopt},
        {"1970-02-30", "음", 2024, QString("2024-04-08")},
        {"1971-02-29", "음", 2024, QString("2024-04-07")},
        {"1970-02-31", "음", 2024, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StaffBirthdayThisYear(c.birthDay, QString::fromUtf8(c.flag), c.year), c.expected) << c.birthDay;
    // Counting age is one at birth and grows with the calendar year, whatever the birthday: 2024 -
    // 1980 + 1 = 45.
    EXPECT_EQ(CountingAge("1980-05-17", 2024), 45);
    EXPECT_EQ(CountingAge("abcd-05-17", 2024), std::nullopt);
}

TEST(StaffBirthday, ALunarBirthdayIsTheOrdinaryMonthsAlsoOnALeapMonthsDay)
{
    // 2023-03-25 lies in the leap second month of 2023: a birthday of the second month is
    // still the ordinary month's, on whatever day it is converted.
    test::FixedClock clock(QDate(2023, 3, 25));
    // The ordinary second month of 2023 begins on 02-20, so its 10th is 03-01 and its 30th is
    // 03-21. The leap month begins on 03-22, and its 10th would be 03-31, which is what a mix-up
    // of the two would give.
    EXPECT_EQ(StaffBirthdayThisYear("1950-02-10", QStringLiteral("음"), 2023), QString("2023-03-01"));
    EXPECT_EQ(StaffBirthdayThisYear("1950-02-30", QStringLiteral("음"), 2023), QString("2023-03-21"));
}

TEST(StaffBirthday, SavingRefusesABirthdayThatIsNoDateOfItsCalendar)
{
    struct Case {
        const char* birthDay;
        const char* em;
        bool refused;
    };
    // A birthday left blank, as an empty text or as the bare input mask, is allowed, but a
    // half-filled one is refused. The same 02-30 is wrong as a solar date and right as a lunar
    // one, so the check depends on Em as well as on BirthDay.
    const Case cases[] = {
        {"1999-13-45", "양", true},  {"1990-02-30", "양", true}, {"1990-1 -  ", "음", true},
        {"1990-02-31", "음", true},  {"1990-02-30", "음", false}, {"1990-12-15", "양", false},
        {"    -  -  ", "양", false}, {"", "음", false},
    };
    const QString wrong = QStringLiteral("생일 날짜가 올바르지 않습니다.");
    for (const Case& c : cases) {
        // A new store for each case, so the count at the end is exactly 0 or 1.
        StoreFixture f;
        TableCursor& staff = *f.dm().DbDamdang;
        staff.append();
        staff.setValue("dName", QStringLiteral("이영희"));
        staff.setValue("Level", level::Restricted);
        staff.setValue("BirthDay", QString::fromUtf8(c.birthDay));
        staff.setValue("Em", QString::fromUtf8(c.em));
        const std::optional<QString> refusal = SaveStaff(staff, {"pw", "pw"}, level::Master, level::Master);
        EXPECT_EQ(refusal, c.refused ? std::optional<QString>(wrong) : std::nullopt) << c.birthDay << " " << c.em;
        // Only a refused row is still pending; an accepted one has already been stored.
        if (c.refused)
            staff.cancel();
        EXPECT_EQ(f.count("Damdang"), c.refused ? 0 : 1) << c.birthDay << " " << c.em;
    }
}

// Works on a plain list of names, without a store. Typed consonants are matched against the
// initial consonants of the syllables, anywhere in a name: ㅈㅇ is found inside ㄱㅈㅇ. Full syllables
// and consonants may be mixed. 김직원 and 김주임 share the same initials, so the order of the list
// decides.
TEST(Login, ANameTypedByItsInitialConsonantsStandsForTheStaffMember)
{
    const QStringList names = {QStringLiteral("마스터"), QStringLiteral("김직원"), QStringLiteral("김주임"), "Kim"};
    const struct {
        const char16_t* typed;
        const char16_t* name;
    } cases[] = {
        {u"ㅁㅅㅌ", u"마스터"},
        {u"ㄱㅈ", u"김직원"},     // the first in table order
        {u"김ㅈㅇ", u"김직원"},
        {u"ㄱㅈㅇ", u"김직원"},
        {u"ㅈㅇ", u"김직원"},
        {u"ㅎㄱ", u"ㅎㄱ"},       // matches nobody: stays, and is refused as an unknown name
        {u"김", u"김"},           // no consonant: the name as typed, as before
        {u"kim", u"kim"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CompleteStaffName(names, QString::fromUtf16(c.typed)), QString::fromUtf16(c.name))
            << QString::fromUtf16(c.typed).toStdString();
}
