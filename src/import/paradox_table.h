#pragma once
// One Paradox table file (".DB", with its ".MB" blob file beside it) of a shop's older data,
// read record by record through pxlib. The header and the chain of data blocks are checked
// before pxlib sees the file, so that a damaged or hostile file ends in a clear error instead of
// a wild read. Text comes back as the raw bytes of the file: the caller decodes CP949 itself
// and so finds bytes that are not CP949.
#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>
#include <QVariant>

#include <memory>
#include <stdexcept>

namespace kelda::import {

// A source that cannot be read as it is; message() is the text the user sees and names the
// table (and the record, where one is at fault).
class ImportError : public std::runtime_error {
public:
    explicit ImportError(const QString& message) : std::runtime_error(message.toStdString()), message_(message) {}
    const QString& message() const { return message_; }

private:
    QString message_;
};

// Paradox field type letters as the file codes them.
enum class PxType {
    Alpha = 0x01,     // A
    Date = 0x02,      // D
    Short = 0x03,     // S
    Long = 0x04,      // I
    Currency = 0x05,  // $
    Number = 0x06,    // N
    Logical = 0x09,   // L
    Memo = 0x0C,      // M
    Blob = 0x0D,      // B
    FmtMemo = 0x0E,   // F
    Ole = 0x0F,       // O
    Graphic = 0x10,   // G
    Time = 0x14,      // T
    Timestamp = 0x15, // @
    AutoInc = 0x16,   // +
    Bcd = 0x17,       // #
    Bytes = 0x18,     // Y
};

struct SourceField {
    QString name;
    PxType type = PxType::Alpha;
    int length = 0; // bytes in the record
};

// What a build without pxlib says where a Paradox table is asked for (every ParadoxTable
// throws it there).
QString paradoxUnavailableMessage();

// True for the types whose data may live in the blob file.
bool isBlobType(PxType type);

class ParadoxTable {
public:
    // Opens the table; a blob file of the same name (".MB" in any case) is used when present.
    // Throws ImportError.
    explicit ParadoxTable(const QString& path);
    ~ParadoxTable();
    ParadoxTable(const ParadoxTable&) = delete;
    ParadoxTable& operator=(const ParadoxTable&) = delete;

    const QString& fileName() const { return fileName_; }
    int recordCount() const { return records_; }
    const QList<SourceField>& fields() const { return fields_; }
    // The next number the table's autoinc field would have given (the header's counter).
    qint64 autoIncrement() const { return autoInc_; }

    // Reads one record (0 .. recordCount()-1) into one value per field: text, memos and
    // bytes as QByteArray, whole numbers as qlonglong, money and numbers as double, dates as
    // QDate, times as QTime, time stamps as QDateTime, logical fields as bool; an empty field
    // is an invalid QVariant. Throws ImportError naming the table and the record.
    void read(int record, QList<QVariant>& values);

    struct Px;

private:
    void checkStructure(const QString& path);
    [[noreturn]] void fail(int record, const QString& what) const;
    QByteArray readBlob(int record, const SourceField& f, quint32 where, qint64 length);

    // The data blocks in the order of their chain: where each starts and how many records it
    // holds. Records are read from here, a block at a time, not through pxlib, whose lookup of
    // a record walks the block list from the start each time.
    struct Block {
        qint64 offset = 0;
        int records = 0;
        qint64 first = 0; // the number of the block's first record
    };
    const char* recordData(int record);

    QString fileName_;
    int records_ = 0;
    int recordSize_ = 0;
    qint64 autoInc_ = 0;
    QFile dataFile_;
    QList<Block> blocks_;
    int blockAt_ = -1;     // the block in blockData_
    QByteArray blockData_;
    QFile blobFile_;
    QList<SourceField> fields_;
    QList<int> offsets_;
    QByteArray buffer_;
    std::unique_ptr<Px> px_;
};

} // namespace kelda::import
