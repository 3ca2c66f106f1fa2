#include "import/paradox_table.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTime>

#ifndef KELDA_NO_PXLIB
// pxlib's header declares C functions without saying so.
extern "C" {
#include <paradox.h>
}
#else
// The table file types of pxlib's header that the structure check knows.
#define pxfFileTypIndexDB 0
#define pxfFileTypNonIndexDB 2
#endif

#include <algorithm>
#include <cmath>
#include <cstring>

namespace kelda::import {

namespace {

// Days between the start of the proleptic calendar Paradox counts from and Julian day 0.
constexpr qint64 kParadoxDayZero = 1721425;

quint16 u16(const QByteArray& b, int at) { return quint16(uchar(b[at])) | quint16(uchar(b[at + 1])) << 8; }
qint16 s16(const QByteArray& b, int at) { return qint16(u16(b, at)); }
quint32 u32(const QByteArray& b, int at) { return quint32(u16(b, at)) | quint32(u16(b, at + 2)) << 16; }

bool knownType(int t)
{
    switch (PxType(t)) {
    case PxType::Alpha: case PxType::Date: case PxType::Short: case PxType::Long: case PxType::Currency:
    case PxType::Number: case PxType::Logical: case PxType::Memo: case PxType::Blob: case PxType::FmtMemo:
    case PxType::Ole: case PxType::Graphic: case PxType::Time: case PxType::Timestamp: case PxType::AutoInc:
    case PxType::Bcd: case PxType::Bytes:
        return true;
    }
    return false;
}

// The fixed size a field type takes in a record, or 0 where the field declares its own.
int fixedSize(PxType t)
{
    switch (t) {
    case PxType::Date: case PxType::Long: case PxType::Time: case PxType::AutoInc: return 4;
    case PxType::Short: return 2;
    case PxType::Currency: case PxType::Number: case PxType::Timestamp: return 8;
    case PxType::Logical: return 1;
    case PxType::Bcd: return 17;
    default: return 0;
    }
}


// Paradox keeps numbers big-endian with the sign bit flipped, so that they sort as bytes; all
// zero bytes mean an empty field. Decoded here: pxlib's getters read past their buffers on
// 64-bit systems and take an empty field for a number.
bool allZero(const char* data, int n)
{
    for (int i = 0; i < n; ++i)
        if (data[i])
            return false;
    return true;
}

QVariant integerField(const char* data, int n)
{
    if (allZero(data, n))
        return {};
    quint32 u = 0;
    for (int i = 0; i < n; ++i)
        u = (u << 8) | uchar(data[i]);
    const quint32 sign = quint32(1) << (8 * n - 1);
    u ^= sign;
    return qlonglong(n == 2 ? qint64(qint16(quint16(u))) : qint64(qint32(u)));
}

QVariant doubleField(const char* data)
{
    if (allZero(data, 8))
        return {};
    quint64 u = 0;
    for (int i = 0; i < 8; ++i)
        u = (u << 8) | uchar(data[i]);
    u = (u & (quint64(1) << 63)) ? (u & ~(quint64(1) << 63)) : ~u;
    double d = 0;
    std::memcpy(&d, &u, sizeof d);
    return d;
}

} // namespace

QString paradoxUnavailableMessage()
{
    return QStringLiteral("이 켈다는 파라독스 표를 읽는 부분(pxlib) 없이 만들어져 예전 프로그램의 자료(.DB)를 가져올 수 없습니다.");
}

bool isBlobType(PxType type)
{
    return type == PxType::Memo || type == PxType::Blob || type == PxType::FmtMemo || type == PxType::Ole
        || type == PxType::Graphic;
}

#ifdef KELDA_NO_PXLIB
// Built without pxlib: no table is ever opened (the constructor refuses), so there is no document.
struct ParadoxTable::Px {};
#else
// pxlib's document with an error handler that keeps the last message instead of printing it.
struct ParadoxTable::Px {
    pxdoc_t* doc = nullptr;
    QString lastError;

    static void onError(pxdoc_t*, int, const char* msg, void* data)
    {
        if (data && msg)
            static_cast<Px*>(data)->lastError = QString::fromLocal8Bit(msg);
    }
    ~Px()
    {
        if (doc) {
            PX_close(doc);
            PX_delete(doc);
        }
    }
    void release(char* p)
    {
        if (p)
            doc->free(doc, p);
    }
};
#endif

void ParadoxTable::fail(int record, const QString& what) const
{
    if (record < 0)
        throw ImportError(QStringLiteral("%1: %2").arg(fileName_, what));
    throw ImportError(QStringLiteral("%1 %2번째 레코드: %3").arg(fileName_).arg(record + 1).arg(what));
}

// The header and the chain of data blocks, checked against the file's real size: pxlib trusts
// both and would read past them.
void ParadoxTable::checkStructure(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        fail(-1, QStringLiteral("파일을 열 수 없습니다."));
    const qint64 size = f.size();
    const QByteArray head = f.read(0x78);
    if (head.size() < 0x58)
        fail(-1, QStringLiteral("파라독스 표가 아니거나 머리 부분이 잘렸습니다."));
    const int recordSize = u16(head, 0x00);
    const int headerSize = u16(head, 0x02);
    const int fileType = uchar(head[0x04]);
    const int blockKb = uchar(head[0x05]);
    const qint64 numRecords = u32(head, 0x06);
    const int fileBlocks = u16(head, 0x0C);
    const int firstBlock = u16(head, 0x0E);
    const int numFields = s16(head, 0x21);
    const int version = uchar(head[0x39]);
    const QString bad = QStringLiteral("파라독스 표의 머리 부분이 올바르지 않습니다 (%1).");
    if (fileType != pxfFileTypIndexDB && fileType != pxfFileTypNonIndexDB)
        fail(-1, bad.arg(QStringLiteral("파일 종류")));
    if (blockKb != 1 && blockKb != 2 && blockKb != 3 && blockKb != 4 && blockKb != 8 && blockKb != 16 && blockKb != 32)
        fail(-1, bad.arg(QStringLiteral("블록 크기")));
    const int blockSize = blockKb * 0x400;
    if (numFields < 1 || numFields > 255)
        fail(-1, bad.arg(QStringLiteral("항목 수")));
    const int infoAt = version >= 5 ? 0x78 : 0x58;
    // A table with a password is stored scrambled; the older program never made one.
    if (infoAt == 0x78 ? head.size() < 0x78 || u32(head, 0x5C) != 0 : u32(head, 0x25) != 0)
        fail(-1, QStringLiteral("암호가 걸린 표는 가져올 수 없습니다."));
    if (recordSize < 1 || recordSize > blockSize - 6 || headerSize < infoAt + 2 * numFields + 4 * (numFields + 1)
        || headerSize > size)
        fail(-1, bad.arg(QStringLiteral("레코드 크기")));
    if (!f.seek(infoAt))
        fail(-1, bad.arg(QStringLiteral("항목 정보")));
    const QByteArray info = f.read(2 * numFields);
    if (info.size() != 2 * numFields)
        fail(-1, bad.arg(QStringLiteral("항목 정보")));
    int sum = 0;
    for (int i = 0; i < numFields; ++i) {
        const int t = uchar(info[2 * i]);
        const int len = uchar(info[2 * i + 1]);
        if (!knownType(t) || len < 1 || (fixedSize(PxType(t)) && fixedSize(PxType(t)) != len && PxType(t) != PxType::Bcd)
            || (isBlobType(PxType(t)) && len < 10))
            fail(-1, bad.arg(QStringLiteral("%1번째 항목의 형식").arg(i + 1)));
        sum += len;
    }
    if (sum != recordSize)
        fail(-1, bad.arg(QStringLiteral("레코드 크기")));
    const qint64 needed = qint64(headerSize) + qint64(fileBlocks) * blockSize;
    if (needed > size)
        fail(-1, QStringLiteral("파일이 잘렸습니다 (%1바이트여야 하는데 %2바이트입니다).").arg(needed).arg(size));
    // The chain of data blocks: in range, no block twice, records as the header counts them.
    QList<bool> seen(fileBlocks + 1, false);
    qint64 counted = 0;
    int block = firstBlock;
    if (numRecords > 0 && (firstBlock < 1 || firstBlock > fileBlocks))
        fail(-1, bad.arg(QStringLiteral("첫 블록")));
    int steps = 0;
    while (block > 0 && steps < fileBlocks) {
        if (block > fileBlocks || seen[block])
            fail(-1, QStringLiteral("자료 블록의 연결이 올바르지 않습니다 (블록 %1).").arg(block));
        seen[block] = true;
        if (!f.seek(headerSize + qint64(block - 1) * blockSize))
            fail(-1, QStringLiteral("자료 블록 %1을 읽을 수 없습니다.").arg(block));
        const QByteArray bh = f.read(6);
        if (bh.size() != 6)
            fail(-1, QStringLiteral("자료 블록 %1을 읽을 수 없습니다.").arg(block));
        const int add = s16(bh, 4);
        if (add >= 0) {
            if (add % recordSize != 0 || 6 + add + recordSize > blockSize)
                fail(-1, QStringLiteral("자료 블록 %1의 레코드 수가 올바르지 않습니다.").arg(block));
            blocks_.append({headerSize + qint64(block - 1) * blockSize + 6, add / recordSize + 1, counted});
            counted += add / recordSize + 1;
        } else if (add != -recordSize) {
            fail(-1, QStringLiteral("자료 블록 %1의 레코드 수가 올바르지 않습니다.").arg(block));
        }
        block = u16(bh, 0);
        ++steps;
    }
    if (counted != numRecords)
        fail(-1, QStringLiteral("레코드 수가 맞지 않습니다 (머리에는 %1개, 자료 블록에는 %2개).").arg(numRecords).arg(counted));
}

ParadoxTable::ParadoxTable(const QString& path) : fileName_(QFileInfo(path).fileName()), px_(std::make_unique<Px>())
{
#ifdef KELDA_NO_PXLIB
    fail(-1, paradoxUnavailableMessage());
#else
    checkStructure(path);
    px_->doc = PX_new3(&Px::onError, nullptr, nullptr, nullptr, px_.get());
    if (!px_->doc)
        fail(-1, QStringLiteral("메모리가 부족합니다."));
    if (PX_open_file(px_->doc, QFile::encodeName(path).constData()) < 0)
        fail(-1, QStringLiteral("파라독스 표로 열 수 없습니다: %1").arg(px_->lastError));
    records_ = PX_get_num_records(px_->doc);
    recordSize_ = PX_get_recordsize(px_->doc);
    dataFile_.setFileName(path);
    if (!dataFile_.open(QIODevice::ReadOnly))
        fail(-1, QStringLiteral("파일을 열 수 없습니다."));
    autoInc_ = px_->doc->px_head->px_autoinc;
    const int n = PX_get_num_fields(px_->doc);
    int offset = 0;
    bool hasBlobs = false;
    for (int i = 0; i < n; ++i) {
        const pxfield_t* f = PX_get_field(px_->doc, i);
        if (!f)
            fail(-1, QStringLiteral("항목 정보를 읽을 수 없습니다."));
        SourceField field;
        field.name = f->px_fname ? QString::fromLatin1(f->px_fname).trimmed() : QString();
        field.type = PxType(uchar(f->px_ftype));
        field.length = f->px_flen;
        if (field.name.isEmpty())
            fail(-1, QStringLiteral("%1번째 항목에 이름이 없습니다.").arg(i + 1));
        hasBlobs = hasBlobs || isBlobType(field.type);
        fields_.append(field);
        offsets_.append(offset);
        offset += field.length;
    }
    if (offset != recordSize_)
        fail(-1, QStringLiteral("파라독스 표의 머리 부분이 올바르지 않습니다 (레코드 크기)."));
    buffer_.resize(recordSize_);
    if (hasBlobs) {
        const QFileInfo db(path);
        const QStringList mb = db.dir().entryList({db.completeBaseName() + QStringLiteral(".mb")}, QDir::Files);
        if (!mb.isEmpty()) {
            blobFile_.setFileName(db.dir().filePath(mb.first()));
            if (!blobFile_.open(QIODevice::ReadOnly))
                fail(-1, QStringLiteral("블롭 파일 %1을 열 수 없습니다.").arg(mb.first()));
        }
    }
#endif
}

// The blob file is read here and not through pxlib: its reader of the file's header overruns
// its own stack. A single blob has a block of its own (type 2: a 9-byte head, 17 for graphics,
// then the data); small ones share a 4 KB block (type 3) through a table of 5-byte pointers.
QByteArray ParadoxTable::readBlob(int record, const SourceField& f, quint32 where, qint64 length)
{
    const qint64 block = where & ~quint32(0xff);
    const int index = int(where & 0xff);
    const qint64 size = blobFile_.size();
    const bool graphic = f.type == PxType::Graphic;
    const auto bad = [&](const QString& why) {
        fail(record, QStringLiteral("%1 항목을 블롭 파일에서 읽을 수 없습니다 (%2).").arg(f.name, why));
    };
    if (length > (qint64(64) << 20) || block < 4096 || block >= size)
        bad(QStringLiteral("블롭 파일이 짧거나 위치가 올바르지 않습니다"));
    QByteArray data;
    if (index == 0xff) {
        const int head = graphic ? 17 : 9;
        if (!blobFile_.seek(block))
            bad(QStringLiteral("위치"));
        const QByteArray h = blobFile_.read(head);
        if (h.size() != head || uchar(h[0]) != 2 || u32(h, 3) != quint32(length))
            bad(QStringLiteral("블록 머리"));
        const qint64 bytes = graphic ? length - 8 : length;
        if (bytes < 0 || block + head + bytes > size)
            bad(QStringLiteral("블롭 파일이 짧습니다"));
        data = blobFile_.read(bytes);
        if (data.size() != bytes)
            bad(QStringLiteral("블롭 파일이 짧습니다"));
        return data;
    }
    if (block + 4096 > size || !blobFile_.seek(block))
        bad(QStringLiteral("블롭 파일이 짧습니다"));
    const QByteArray b = blobFile_.read(4096);
    if (b.size() != 4096 || uchar(b[0]) != 3 || 12 + index * 5 + 5 > 4096)
        bad(QStringLiteral("블록 머리"));
    const int at = 12 + index * 5;
    const int start = uchar(b[at]) * 16;
    const int stored = (int(uchar(b[at + 1])) - 1) * 16 + uchar(b[at + 4]);
    if (stored != length || start < 12 || start + length > 4096)
        bad(QStringLiteral("블롭 포인터"));
    return b.mid(start, int(length));
}

ParadoxTable::~ParadoxTable() = default;

const char* ParadoxTable::recordData(int record)
{
    // Records are mostly read in order: the block in hand, else the next, else a search.
    int b = blockAt_;
    if (b < 0 || record < blocks_[b].first || record >= blocks_[b].first + blocks_[b].records) {
        if (b + 1 < blocks_.size() && record >= blocks_[b + 1].first && record < blocks_[b + 1].first + blocks_[b + 1].records) {
            ++b;
        } else {
            const auto it = std::upper_bound(blocks_.cbegin(), blocks_.cend(), qint64(record),
                                             [](qint64 r, const Block& block) { return r < block.first; });
            b = int(it - blocks_.cbegin()) - 1;
        }
        const Block& block = blocks_[b];
        const qint64 bytes = qint64(block.records) * recordSize_;
        blockAt_ = -1;
        if (!dataFile_.seek(block.offset) || (blockData_ = dataFile_.read(bytes)).size() != bytes)
            fail(record, QStringLiteral("읽을 수 없습니다."));
        blockAt_ = b;
    }
    return blockData_.constData() + qint64(record - blocks_[b].first) * recordSize_;
}

void ParadoxTable::read(int record, QList<QVariant>& values)
{
    values.clear();
#ifdef KELDA_NO_PXLIB
    fail(record, paradoxUnavailableMessage());
#else
    if (record < 0 || record >= records_)
        fail(record, QStringLiteral("없는 레코드입니다."));
    std::memcpy(buffer_.data(), recordData(record), size_t(recordSize_));
    pxdoc_t* doc = px_->doc;
    for (int i = 0; i < fields_.size(); ++i) {
        const SourceField& f = fields_[i];
        char* data = buffer_.data() + offsets_[i];
        QVariant v;
        switch (f.type) {
        case PxType::Alpha:
            // The text's bytes up to the first zero; nothing when the field is empty.
            if (data[0] != 0)
                v = QByteArray(data, int(strnlen(data, size_t(f.length))));
            break;
        case PxType::Bytes:
            // pxlib copies these into a buffer of the caller's; the record holds them as they are.
            if (data[0] != 0)
                v = QByteArray(data, f.length);
            break;
        case PxType::Date:
        case PxType::Time:
        case PxType::Long:
        case PxType::AutoInc:
        case PxType::Short: {
            const QVariant n = integerField(data, f.type == PxType::Short ? 2 : 4);
            if (!n.isValid())
                break;
            if (f.type == PxType::Date) {
                const QDate d = QDate::fromJulianDay(n.toLongLong() + kParadoxDayZero);
                if (!d.isValid() || d.year() < 1 || d.year() > 9999)
                    fail(record, QStringLiteral("%1 항목의 날짜가 올바르지 않습니다.").arg(f.name));
                v = d;
            } else if (f.type == PxType::Time) {
                if (n.toLongLong() < 0 || n.toLongLong() >= 86400000)
                    fail(record, QStringLiteral("%1 항목의 시각이 올바르지 않습니다.").arg(f.name));
                v = QTime::fromMSecsSinceStartOfDay(int(n.toLongLong()));
            } else {
                v = n;
            }
            break;
        }
        case PxType::Currency:
        case PxType::Number:
        case PxType::Timestamp: {
            const QVariant n = doubleField(data);
            if (!n.isValid())
                break;
            const double d = n.toDouble();
            if (f.type == PxType::Timestamp) {
                const qint64 secs = qint64(d / 1000.0);
                if (!(d >= 0 && d < 4e14))
                    fail(record, QStringLiteral("%1 항목의 일시가 올바르지 않습니다.").arg(f.name));
                const QDate day = QDate::fromJulianDay(secs / 86400 + kParadoxDayZero);
                if (!day.isValid() || day.year() > 9999)
                    fail(record, QStringLiteral("%1 항목의 일시가 올바르지 않습니다.").arg(f.name));
                v = QDateTime(day, QTime::fromMSecsSinceStartOfDay(int((secs % 86400) * 1000)));
            } else {
                if (!std::isfinite(d))
                    fail(record, QStringLiteral("%1 항목의 숫자가 올바르지 않습니다.").arg(f.name));
                v = d;
            }
            break;
        }
        case PxType::Logical: {
            char b = 0;
            const int r = PX_get_data_byte(doc, data, f.length, &b);
            if (r < 0)
                fail(record, QStringLiteral("%1 항목을 읽을 수 없습니다.").arg(f.name));
            if (r > 0)
                v = b != 0;
            break;
        }
        case PxType::Bcd: {
            char* s = nullptr;
            const int r = PX_get_data_bcd(doc, reinterpret_cast<unsigned char*>(data), uchar(data[0]) & 0x3f, &s);
            if (r < 0)
                fail(record, QStringLiteral("%1 항목을 읽을 수 없습니다.").arg(f.name));
            if (r > 0 && s) {
                bool ok = false;
                const double d = QString::fromLatin1(s).toDouble(&ok);
                px_->release(s);
                if (!ok)
                    fail(record, QStringLiteral("%1 항목의 숫자가 올바르지 않습니다.").arg(f.name));
                v = d;
            } else {
                px_->release(s);
            }
            break;
        }
        case PxType::Memo:
        case PxType::Blob:
        case PxType::FmtMemo:
        case PxType::Ole:
        case PxType::Graphic: {
            // The record's tail tells where the data lives: offset, length, modification number.
            const int leader = f.length - 10;
            const QByteArray tail(data + leader, 10);
            const quint32 where = u32(tail, 0);
            const qint64 length = u32(tail, 4);
            if (length == 0)
                break;
            if (length <= leader) {
                v = QByteArray(data, int(length));
                break;
            }
            if (!blobFile_.isOpen())
                fail(record, QStringLiteral("%1 항목의 자료가 있는 블롭 파일(.MB)이 없습니다.").arg(f.name));
            v = readBlob(record, f, where, length);
            break;
        }
        }
        values.append(v);
    }
#endif
}

} // namespace kelda::import
