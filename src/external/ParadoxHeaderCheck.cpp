/*
 * Checks a Paradox table before pxlib opens it. paradoxHeaderSound reads the first 0x800 bytes and
 * parse decodes the header fields at fixed offsets into a Header. headerFault checks those fields
 * against each other and against the file length, and only if they pass does chainFault read the
 * six-byte head of each data block along its links. The first fault found becomes the reason; an
 * empty string means the table passed.
 */
#include "external/ParadoxHeaderCheck.h"

#include <QFile>
#include <QtEndian>
#include <vector>
extern "C" {
#include <paradox.h>
}

namespace ext {
namespace {

constexpr int kHeaderRead = 0x800;  // the smallest header; holds every field the check reads
constexpr int kBlockHead = 6;       // next block, previous block, offset of the last record
constexpr quint32 kNoPassword = 0xFF00FF00;

quint16 le16(const uchar *p)
{
    return qFromLittleEndian<quint16>(p);
}
quint32 le32(const uchar *p)
{
    return qFromLittleEndian<quint32>(p);
}

// The header fields as parse reads them; encryptionKnown is false only when the no-password marker
// points to a data header the table lacks.
struct Header {
    int recordSize = 0, headerSize = 0, fileType = 0, blockKb = 0, fields = 0, version = 0;
    qint64 records = 0;
    int fileBlocks = 0, firstBlock = 0, lastBlock = 0;
    quint32 encryption = 0;
    bool encryptionKnown = true;

    qint64 blockSize() const { return qint64(blockKb) * 1024; }
    // Paradox 4 and later tables carry a second header part after the first 0x58 bytes.
    bool hasDataHeader() const { return version >= 5; }
    // Field info starts after the data header when there is one: two bytes per field, the type and
    // then the length.
    int fieldInfo() const { return hasDataHeader() ? 0x78 : 0x58; }
};

Header parse(const uchar *b)
{
    Header h;
    h.recordSize = le16(b);
    h.headerSize = le16(b + 2);
    h.fileType = b[4];
    h.blockKb = b[5];
    h.records = le32(b + 6);
    h.fileBlocks = le16(b + 0x0C);
    h.firstBlock = le16(b + 0x0E);
    h.lastBlock = le16(b + 0x10);
    h.fields = le16(b + 0x21);
    h.version = b[0x39];
    // As pxlib reads it: the marker for "no password" sends it to the data header, which
    // older tables do not have (pxlib then reads whatever its stack holds).
    h.encryption = le32(b + 0x25);
    if (h.encryption == kNoPassword) {
        h.encryptionKnown = h.hasDataHeader();
        h.encryption = h.hasDataHeader() ? le32(b + 0x5C) : 0;
    }
    return h;
}

QString headerFault(const Header &h, const uchar *b, qint64 fileSize)
{
    if (h.fileType != pxfFileTypIndexDB && h.fileType != pxfFileTypNonIndexDB)
        return QStringLiteral("not a data table (file type %1)").arg(h.fileType);
    if (h.version < 3 || h.version > 15)
        return QStringLiteral("unknown file version %1").arg(h.version);
    // Any encryption value other than 0, or one that cannot be read, refuses the table.
    if (!h.encryptionKnown || h.encryption != 0)
        return QStringLiteral("the table is password-protected");
    if (h.blockKb < 1 || h.blockKb > 32)
        return QStringLiteral("block size %1 KB").arg(h.blockKb);
    if (h.headerSize < kHeaderRead || h.headerSize > fileSize)
        return QStringLiteral("header size %1").arg(h.headerSize);
    // Every field's two info bytes must lie within the 0x800 bytes read; for example, 1000 fields
    // need 0x78 + 2000 bytes and are refused.
    if (h.fields <= 0 || h.fieldInfo() + h.fields * 2 > kHeaderRead)
        return QStringLiteral("%1 fields").arg(h.fields);
    int sum = 0;
    for (int i = 0; i < h.fields; ++i) {
        const uchar *info = b + h.fieldInfo() + 2 * i;
        // The field sizes are summed against the record length. A BCD field's second byte is not
        // its size, so 17 is used, the size ParadoxTable also gives BCD fields.
        sum += info[0] == pxfBCD ? 17 : info[1];  // a BCD field stores its precision
    }
    if (h.recordSize <= 0 || sum != h.recordSize)
        return QStringLiteral("field sizes do not add up to the record size");
    // Each block's first 6 bytes are its head. With 4 KB blocks and 100-byte records, (4096 - 6) /
    // 100 = 40 records fit, so 3 blocks hold at most 120.
    const qint64 perBlock = (h.blockSize() - kBlockHead) / h.recordSize;
    if (perBlock <= 0 || h.records > qint64(h.fileBlocks) * perBlock)
        return QStringLiteral("more records than blocks");
    if (fileSize < h.headerSize + h.fileBlocks * h.blockSize())
        return QStringLiteral("the file is shorter than its header says");
    // Block numbers run from 1 and 0 means none, so an empty table has both first and last at 0
    // and any other table has both set.
    if (h.firstBlock > h.fileBlocks || h.lastBlock > h.fileBlocks || (h.firstBlock == 0) != (h.lastBlock == 0))
        return QStringLiteral("first or last block outside the file");
    if (h.firstBlock == 0 && h.records > 0)
        return QStringLiteral("records but no data block");
    return {};
}

// The data blocks from the first along their "next" links: each inside the file, none
// twice, ending at the header's last block.
QString chainFault(const Header &h, QFile &file)
{
    // Indexed by block number from 1 to fileBlocks. Each block's head is read at most once, so a
    // chain that loops stops at the repeat.
    std::vector<bool> seen(size_t(h.fileBlocks) + 1);
    int block = h.firstBlock, last = 0;
    while (block != 0) {
        if (block > h.fileBlocks || seen[size_t(block)])
            return QStringLiteral("the data blocks do not form a chain");
        seen[size_t(block)] = true;
        uchar head[kBlockHead];
        // Block n lies at headerSize + (n - 1) * blockSize; with a 2048-byte header and 4 KB
        // blocks, block 3 starts at 10240.
        if (!file.seek(h.headerSize + (block - 1) * h.blockSize())
            || file.read(reinterpret_cast<char *>(head), kBlockHead) != kBlockHead)
            return QStringLiteral("cannot read data block %1").arg(block);
        last = block;
        // The head's first word is the next block, and 0 ends the chain.
        block = le16(head);
    }
    if (last != h.lastBlock)
        return QStringLiteral("the data blocks end at %1, the header says %2").arg(last).arg(h.lastBlock);
    return {};
}

}  // namespace

bool paradoxHeaderSound(const QString &path, QString *why)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return *why = QStringLiteral("cannot open %1").arg(path), false;
    // parse and headerFault read only within these bytes, so a shorter file stops here.
    const QByteArray bytes = file.read(kHeaderRead);
    if (bytes.size() < kHeaderRead)
        return *why = QStringLiteral("not a Paradox table: too short"), false;
    const auto *b = reinterpret_cast<const uchar *>(bytes.constData());
    const Header h = parse(b);
    QString fault = headerFault(h, b, file.size());
    if (fault.isEmpty())
        fault = chainFault(h, file);
    if (!fault.isEmpty())
        *why = QStringLiteral("not a readable Paradox table: %1").arg(fault);
    return fault.isEmpty();
}

}  // namespace ext
