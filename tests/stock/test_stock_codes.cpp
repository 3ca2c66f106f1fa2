// Code numbering of suppliers, products and gifts, the program's own barcodes, and finding a
// product by barcode, on a real store.
#include "stock/bar_labels.h"
#include "stock/stock_codes.h"
#include "store/store_error.h"
#include "store_fixture.h"

#include <gtest/gtest.h>

using namespace kelda;
using kelda::test::StoreFixture;

namespace {

void addSupplier(StoreFixture& f, const QString& code)
{
    f.sql("INSERT INTO Company (Code, Sangho) VALUES (?, ?)", {code, QStringLiteral("상호 ") + code});
}

// The supplier is taken from the first four characters of the product code, so an empty code also
// gives an empty supplier. Stock starts at zero.
void addProduct(StoreFixture& f, const QString& code, const QString& barcode = QString(), const QString& name = QString())
{
    f.sql("INSERT INTO Sangpum (ComCode, SangCode, BarCode, SangName, Jaego) VALUES (?, ?, ?, ?, 0)",
          {code.left(4), code, barcode, name});
}

} // namespace

TEST(StockCodes, SupplierCodeIsOneAboveTheLastEvenAfterADeletion)
{
    StoreFixture f;
    // With no supplier entered yet, numbering starts at one, padded to four digits.
    EXPECT_EQ(stock::NextSupplierCode(f.db()), "0001");
    for (int i = 1; i <= 7; ++i)
        addSupplier(f, QStringLiteral("%1").arg(i, 4, 10, QLatin1Char('0')));
    // The gap at 0003 is not filled: the highest code is 0007, so the next is 0008.
    f.sql("DELETE FROM Company WHERE Code = '0003'");
    EXPECT_EQ(stock::NextSupplierCode(f.db()), "0008");
    // Code order, not entry order, decides which is last.
    addSupplier(f, "0005");
    // 0005 is now the newest entry, but 0007 is still the highest code.
    EXPECT_EQ(stock::NextSupplierCode(f.db()), "0008");
}

TEST(StockCodes, SupplierCodeThatIsNotANumberFailsTheNumbering)
{
    StoreFixture f;
    addSupplier(f, "00A1");
    EXPECT_THROW(stock::NextSupplierCode(f.db()), StoreError);
}

TEST(StockCodes, ProductSerialsAreUniqueAcrossSuppliers)
{
    StoreFixture f;
    // A product code is the four-digit supplier followed by a five-digit serial.
    EXPECT_EQ(stock::NextProductCode(f.db(), "0001"), "000100001");
    addProduct(f, "000100001");
    addProduct(f, "000200002");
    // The highest serial, 2, belongs to supplier 0002, yet supplier 0001 continues with 3.
    // Supplier 0042 has no products at all and gets the same serial.
    EXPECT_EQ(stock::NextProductCode(f.db(), "0001"), "000100003");
    EXPECT_EQ(stock::NextProductCode(f.db(), "0042"), "004200003");
    // A product without a code (a scanned one not yet confirmed) does not disturb the count.
    addProduct(f, "");
    EXPECT_EQ(stock::NextProductCode(f.db(), "0002"), "000200003");
}

TEST(StockCodes, ProductNumberingFailsOnBadOrUsedUpSerials)
{
    StoreFixture f;
    addProduct(f, "0001ABCDE");
    EXPECT_THROW(stock::NextProductCode(f.db(), "0001"), StoreError);
    // Emptied so that the next failure can only come from the used-up serial, not from the
    // letters.
    f.sql("DELETE FROM Sangpum");
    // 99999 is the largest serial that fits five digits, so numbering has to fail instead of
    // growing longer or starting over.
    addProduct(f, "000199999");
    EXPECT_THROW(stock::NextProductCode(f.db(), "0001"), StoreError);
}

TEST(StockCodes, GiftCodeIsOneAboveTheHighest)
{
    StoreFixture f;
    EXPECT_EQ(stock::NextGiftCode(f.db()), "000001");
    // Entered out of order, so the newest gift is not the highest. 9 is, and the next code is
    // 000010.
    for (const char* code : {"000003", "000009", "000001"})
        f.sql("INSERT INTO Saunpum (SaunCode, SaunName, Point) VALUES (?, 'x', 0)", {QString::fromLatin1(code)});
    EXPECT_EQ(stock::NextGiftCode(f.db()), "000010");
}

TEST(StockCodes, CheckDigitOfKnownCodes)
{
    // Weights 3 and 1 alternate from the last digit leftwards, and the check digit fills the sum
    // up to a multiple of ten. For 880000100003 the sum is 3 × 11 + 9 = 42, so the digit is 8.
    // Counting from the right makes the rule fit seven digits too: 1234567 sums to 60 and gets 0.
    const QList<QPair<QString, QString>> cases = {
        {"400638133393", "4006381333931"}, // published EAN-13 examples
        {"978020137962", "9780201379624"},
        {"590123412345", "5901234123457"},
        {"880000100003", "8800001000038"},
        {"1234567", "12345670"},           // EAN-8 uses the same rule
        {"", "0"},
    };
    for (const auto& [digits, expected] : cases)
        EXPECT_EQ(stock::AppendCheckDigit(digits), expected) << digits.toStdString();
    // A letter or a space is refused rather than skipped, since either would shift the weights of
    // the digits.
    EXPECT_THROW(stock::AppendCheckDigit("88000010000A"), StoreError);
    EXPECT_THROW(stock::AppendCheckDigit("880 00100003"), StoreError);
}

TEST(StockCodes, EveryProgramBarcodeIsAValidEan13ForZint)
{
    // zint checks the check digit on its own: a wrong one fails the encoding.
    for (int serial = 1; serial <= 99999; serial += 7919) {
        for (const char* supplier : {"0001", "0450", "9999"}) {
            const QString code = QString::fromLatin1(supplier) + QStringLiteral("%1").arg(serial, 5, 10, QLatin1Char('0'));
            const QString barcode = stock::MakeBarcode(code);
            ASSERT_EQ(barcode.size(), 13);
            // Three digits of prefix, nine of product code and one check digit make the 13.
            ASSERT_TRUE(barcode.startsWith("880" + code));
            EXPECT_TRUE(stock::IsValidEan13(barcode)) << barcode.toStdString();
            EXPECT_TRUE(stock::EncodeEan13(barcode).valid) << barcode.toStdString();
        }
    }
    // In turn: a wrong last digit (8 would be right), one digit too few, and a letter among the
    // digits.
    EXPECT_FALSE(stock::IsValidEan13("8800001000031"));
    EXPECT_FALSE(stock::IsValidEan13("880000100003"));
    EXPECT_FALSE(stock::IsValidEan13("88000010000a8"));
}

TEST(StockCodes, IntegerConversionAsTyped)
{
    // Leading spaces are accepted and a dollar sign introduces hexadecimal, so $1F is 31.
    EXPECT_EQ(stock::ToInteger("  42"), 42);
    EXPECT_EQ(stock::ToInteger("-3"), -3);
    EXPECT_EQ(stock::ToInteger("$1F"), 31);
    // Nothing is cut off or rounded to make a text fit: a fraction, a separator, a trailing space
    // and a value beyond 32 bits are all errors, and so is empty text.
    for (const char* bad : {"", "2.4", "1,000", "12 ", "abc", "99999999999"})
        EXPECT_THROW(stock::ToInteger(QString::fromLatin1(bad)), StoreError) << bad;
    // Unlike ToInteger, this conversion drops thousands separators and reads empty text as zero.
    EXPECT_DOUBLE_EQ(stock::ToNumber("12,000.5"), 12000.5);
    EXPECT_DOUBLE_EQ(stock::ToNumber(""), 0);
    EXPECT_THROW(stock::ToNumber("12원"), StoreError);
}

TEST(StockCodes, ProductByBarcodeIgnoresCase)
{
    StoreFixture f;
    addProduct(f, "000100001", "ABC-123x", "상품 가");
    addProduct(f, "000100002", "8801234567893", "상품 나");
    EXPECT_EQ(stock::FindProductByBarcode(f.db(), "abc-123X")->sangCode, "000100001");
    EXPECT_EQ(stock::FindProductByBarcode(f.db(), "8801234567893")->sangName, "상품 나");
    // Differs from the stored barcode only in its last digit; a near match is not a match.
    EXPECT_FALSE(stock::FindProductByBarcode(f.db(), "8801234567890"));
    EXPECT_FALSE(stock::FindProductByBarcode(f.db(), ""));
}

TEST(StockCodes, NameSearchTakesWildcardsLiterally)
{
    StoreFixture f;
    // The names come in pairs: if % or _ acted as a wildcard, "50%" would also find the 500 set
    // and "a_b" would also find "axb".
    addProduct(f, "000100001", "", "할인 50% 세트");
    addProduct(f, "000100002", "", "할인 500 세트");
    addProduct(f, "000100003", "", "a_b");
    addProduct(f, "000100004", "", "axb");
    auto names = [&](const QString& typed) {
        QStringList out;
        // The C++ literal holds a single backslash, which must be the character ContainsPattern
        // puts before % and _. Sorting by Num returns the names in the order they were added.
        QSqlQuery q = f.sql("SELECT SangName FROM Sangpum WHERE SangName LIKE ? ESCAPE '\\' ORDER BY Num",
                            {stock::ContainsPattern(typed)});
        while (q.next())
            out.append(q.value(0).toString());
        return out;
    };
    EXPECT_EQ(names("50%"), QStringList{"할인 50% 세트"});
    EXPECT_EQ(names("a_b"), QStringList{"a_b"});
    EXPECT_EQ(names("할인"), (QStringList{"할인 50% 세트", "할인 500 세트"}));
    // Empty text turns into a pattern that matches every name.
    EXPECT_EQ(names("").size(), 4);
}
