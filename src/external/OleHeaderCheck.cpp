/*
 * Checks a compound (OLE2) file held in memory before a library reads it. oleHeaderSound maps the
 * whole file and hands the bytes to Compound, whose fault() runs four stages in order (header,
 * allocation table, directory, streams) and returns the first fault found, or an empty string.
 * Each stage relies on members set by the earlier ones: the header stage fixes the sector size and
 * counts, the FAT stage builds fat_, the directory stage fills entries_ and streams_, and the
 * stream stage follows chains through them. Every chain walk is bounded by a sector count and
 * stops on a repeat.
 */
#include "external/OleHeaderCheck.h"

#include <QFile>
#include <QtEndian>
#include <cstring>
#include <vector>

namespace ext {
namespace {

// Ends a sector chain in the FAT and in the mini FAT; chain() stops there.
constexpr quint32 kEndOfChain = 0xFFFFFFFE;
constexpr quint32 kNoStream = 0xFFFFFFFF;  // no sibling, no child
constexpr qint64 kHeaderSize = 512;
constexpr int kHeaderFatEntries = 109;  // FAT sector numbers kept in the header itself
constexpr int kEntrySize = 128;         // one directory entry
// Mini sectors are 1 << 6 = 64 bytes; headerFault refuses any other value.
constexpr int kMiniShift = 6;
constexpr quint32 kMiniCutoff = 4096;  // smaller streams live in the mini stream
constexpr uchar kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
enum EntryType : uchar { kEmpty = 0, kStorage = 1, kStream = 2, kRoot = 5 };

// One 128-byte directory entry as entryAt reads it; left, right and child are indexes into
// entries_.
struct Entry {
    QString name;
    int nameBytes = 0;  // as the entry states it, the closing NUL included
    uchar type = kEmpty;
    quint32 left = kNoStream, right = kNoStream, child = kNoStream;
    quint32 start = 0;
    quint64 size = 0;
};

class Compound {
public:
    Compound(const uchar *data, qint64 size) : data_(data), size_(size) {}

    QString fault()
    {
        QString why = headerFault();
        if (why.isEmpty())
            why = fatFault();
        if (why.isEmpty())
            why = directoryFault();
        if (why.isEmpty())
            why = streamsFault();
        return why;
    }

private:
    quint32 le32(qint64 at) const { return qFromLittleEndian<quint32>(data_ + at); }
    // The header takes the first sector-sized slot, so sector n starts n + 1 sector lengths in.
    // With 512-byte sectors, sector 0 is at 512 and sector 3 at 2048; with 4096-byte sectors the
    // 512-byte header still pushes sector 0 to 4096.
    qint64 sectorOffset(quint32 n) const { return (qint64(n) + 1) << shift_; }
    // True only for a sector whose every byte lies in the file; a sector that starts inside but is
    // cut off at the end fails.
    bool wholeSector(quint32 n) const { return n < sectors_ && sectorOffset(n) + sectorSize() <= size_; }
    qint64 sectorSize() const { return qint64(1) << shift_; }
    // FAT entries are 4 bytes, so there are 128 per 512-byte sector and 1024 per 4096-byte sector.
    qint64 perSector() const { return sectorSize() / 4; }

    QString headerFault()
    {
        // The full 512 bytes are needed before any fixed header offset is read.
        if (size_ < kHeaderSize || std::memcmp(data_, kSignature, sizeof kSignature) != 0)
            return QStringLiteral("not an OLE2 file");
        const int major = qFromLittleEndian<quint16>(data_ + 0x1A);
        shift_ = qFromLittleEndian<quint16>(data_ + 0x1E);
        // Only version 3 with a shift of 9 and version 4 with a shift of 12 pass, so shift_ is 9
        // or 12 from here on.
        if (!((major == 3 && shift_ == 9) || (major == 4 && shift_ == 12))
            || qFromLittleEndian<quint16>(data_ + 0x20) != kMiniShift)
            return QStringLiteral("sector sizes of version %1").arg(major);
        if (size_ <= sectorSize())
            return QStringLiteral("no sectors");
        // Example: a 2048-byte file with 512-byte sectors gives 2047 / 512 = 3 sectors, at 512,
        // 1024 and 1536. A 2049-byte file gives 4, the last of them not whole.
        sectors_ = quint32((size_ - 1) / sectorSize());  // each starts inside the file
        fatSectors_ = le32(0x2C);
        firstDirectory_ = le32(0x30);
        if (le32(0x38) != kMiniCutoff)
            return QStringLiteral("mini stream cutoff %1").arg(le32(0x38));
        firstMiniFat_ = le32(0x3C);
        miniFatSectors_ = le32(0x40);
        firstDifat_ = le32(0x44);
        difatSectors_ = le32(0x48);
        // Capping every count at the file's sector count bounds the loops below. A file with no
        // FAT sector has nothing to follow.
        if (fatSectors_ == 0 || fatSectors_ > sectors_ || miniFatSectors_ > sectors_ || difatSectors_ > sectors_)
            return QStringLiteral("sector counts beyond the file");
        return {};
    }

    // The FAT sectors listed by the header and the DIFAT chain, read into one table.
    QString fatFault()
    {
        std::vector<quint32> fatSectors;
        // The header itself holds the first 109 FAT sector numbers; the DIFAT chain continues the
        // list.
        for (int i = 0; i < kHeaderFatEntries && fatSectors.size() < fatSectors_; ++i)
            fatSectors.push_back(le32(0x4C + 4 * i));
        quint32 difat = firstDifat_;
        // The loop is bounded by the declared DIFAT count, so a DIFAT chain that points back on
        // itself still ends.
        for (quint32 d = 0; d < difatSectors_ && fatSectors.size() < fatSectors_; ++d) {
            if (!wholeSector(difat))
                return QStringLiteral("DIFAT sector outside the file");
            const qint64 at = sectorOffset(difat);
            // Each DIFAT sector lists perSector() - 1 FAT sectors (127 with 512-byte sectors); its
            // last word links to the next DIFAT sector.
            for (qint64 i = 0; i < perSector() - 1 && fatSectors.size() < fatSectors_; ++i)
                fatSectors.push_back(le32(at + 4 * i));
            difat = le32(at + 4 * (perSector() - 1));
        }
        if (fatSectors.size() < fatSectors_)
            return QStringLiteral("fewer FAT sectors listed than counted");
        fat_.reserve(fatSectors.size() * size_t(perSector()));
        for (quint32 s : fatSectors) {
            if (!wholeSector(s))
                return QStringLiteral("FAT sector outside the file");
            for (qint64 i = 0; i < perSector(); ++i)
                fat_.push_back(le32(sectorOffset(s) + 4 * i));
        }
        return {};
    }

    // The sectors of a chain in order; false when it leaves the file or loops.
    bool chain(quint32 start, const std::vector<quint32> &table, quint32 limit, std::vector<quint32> *out) const
    {
        // seen is sized to limit, so a chain visits at most limit sectors. A start of kNoStream,
        // or any link out of range, fails before table is indexed. A start of kEndOfChain gives an
        // empty chain and true.
        std::vector<bool> seen(limit);
        for (quint32 n = start; n != kEndOfChain; n = table[n]) {
            if (n >= limit || n >= table.size() || seen[n])
                return false;
            seen[n] = true;
            out->push_back(n);
        }
        return true;
    }

    QString directoryFault()
    {
        std::vector<quint32> sectors;
        // An empty directory chain is refused too. Each sector adds 4 or 32 entries, so entries_
        // is never empty below and front() is valid.
        if (!chain(firstDirectory_, fat_, sectors_, &sectors) || sectors.empty())
            return QStringLiteral("the directory chain leaves the file or loops");
        for (quint32 s : sectors) {
            if (!wholeSector(s))
                return QStringLiteral("directory sector outside the file");
            for (qint64 at = sectorOffset(s); at < sectorOffset(s) + sectorSize(); at += kEntrySize)
                entries_.push_back(entryAt(at));
        }
        const Entry &root = entries_.front();
        if (root.type != kRoot)
            return QStringLiteral("no root entry");
        // Entries beside the root would be read as further roots, outside the tree.
        if (root.left != kNoStream || root.right != kNoStream)
            return QStringLiteral("the root entry has siblings");
        if (QString why = treeFault(); !why.isEmpty())
            return why;
        // This is checked for every entry that is not empty, including those the tree does not
        // reach.
        for (const Entry &e : entries_)
            if (e.type != kEmpty && e.size > quint64(size_))
                return QStringLiteral("stream %1 claims %2 bytes, more than the file").arg(e.name).arg(e.size);
        return {};
    }

    // The tree under the root: every entry it names is in the directory, named within its
    // 64 bytes, a storage or a stream, and reached once; a stream has no children.
    QString treeFault()
    {
        // Walks depth-first over the left, right and child links with an explicit stack. reached
        // turns any entry met twice, as in a cycle, into a fault, and index 0 is refused because
        // only the root may hold it.
        std::vector<bool> reached(entries_.size());
        std::vector<quint32> pending{entries_.front().child};
        while (!pending.empty()) {
            const quint32 id = pending.back();
            pending.pop_back();
            if (id == kNoStream)
                continue;
            if (id >= entries_.size() || id == 0 || reached[id])
                return QStringLiteral("the directory refers to entry %1 outside it or twice").arg(id);
            reached[id] = true;
            const Entry &e = entries_[id];
            if (e.type != kStorage && e.type != kStream)
                return QStringLiteral("directory entry %1 of type %2").arg(id).arg(e.type);
            // Names are UTF-16 with a closing NUL, so the stated length must be even and between 2
            // and 64 bytes.
            if (e.nameBytes < 2 || e.nameBytes > 64 || e.nameBytes % 2 != 0)
                return QStringLiteral("directory entry %1 with a name of %2 bytes").arg(id).arg(e.nameBytes);
            if (e.type == kStream && e.child != kNoStream)
                return QStringLiteral("stream %1 with children").arg(e.name);
            if (e.type == kStream)
                streams_.push_back(id);
            // Null links are pushed as well and skipped when popped.
            pending.insert(pending.end(), {e.left, e.right, e.child});
        }
        return {};
    }

    Entry entryAt(qint64 at) const
    {
        Entry e;
        e.nameBytes = qFromLittleEndian<quint16>(data_ + at + 0x40);
        // The length is clamped so that a stated length beyond 64 cannot copy past the name
        // buffer; treeFault still refuses such entries by their stated length.
        const int nameBytes = qBound(0, e.nameBytes, 64);
        char16_t name[32] = {};
        std::memcpy(name, data_ + at, size_t(nameBytes));
        // The closing NUL is dropped: a stated 16 bytes gives a 7-character name, and lengths
        // under 2 give an empty name.
        e.name = QString::fromUtf16(name, qMax(0, nameBytes / 2 - 1));
        e.type = data_[at + 0x42];
        e.left = le32(at + 0x44);
        e.right = le32(at + 0x48);
        e.child = le32(at + 0x4C);
        e.start = le32(at + 0x74);
        // Version 3 files may leave garbage in the size's upper half.
        e.size = shift_ == 9 ? le32(at + 0x78) : qFromLittleEndian<quint64>(data_ + at + 0x78);
        return e;
    }

    // The mini stream (in the root entry), every stream of the tree and the workbook
    // stream: their chains in the file and long enough for what they claim.
    QString streamsFault()
    {
        const Entry &root = entries_.front();
        std::vector<quint32> miniStream;
        // The root entry's start and size describe the mini stream, which is kept in ordinary
        // sectors; its chain must hold at least root.size bytes.
        if (root.size > 0
            && (!chain(root.start, fat_, sectors_, &miniStream)
                || quint64(miniStream.size()) * quint64(sectorSize()) < root.size))
            return QStringLiteral("the mini stream leaves the file");
        // Workbook streams are checked wherever they stand in the directory, not only when the
        // tree reaches them; the names are compared without regard to case.
        for (const Entry &e : entries_) {
            const bool workbook = e.type == kStream
                                  && (e.name.compare(QLatin1String("Workbook"), Qt::CaseInsensitive) == 0
                                      || e.name.compare(QLatin1String("Book"), Qt::CaseInsensitive) == 0);
            if (workbook && !streamFits(e, root))
                return QStringLiteral("the %1 stream leaves the file").arg(e.name);
        }
        for (quint32 id : streams_)
            if (!streamFits(entries_[id], root))
                return QStringLiteral("the %1 stream leaves the file").arg(entries_[id].name);
        return {};
    }

    bool streamFits(const Entry &e, const Entry &root) const
    {
        std::vector<quint32> sectors;
        // Streams of 4096 bytes or more live in ordinary sectors and are followed through the FAT.
        if (e.size >= kMiniCutoff)
            return chain(e.start, fat_, sectors_, &sectors)
                   && quint64(sectors.size()) * quint64(sectorSize()) >= e.size;
        if (e.size == 0)
            return true;
        // Smaller streams live in 64-byte mini sectors. The mini FAT is gathered from its own
        // chain of ordinary sectors, and is rebuilt on each call.
        std::vector<quint32> miniFatSectors, miniFat;
        if (!chain(firstMiniFat_, fat_, sectors_, &miniFatSectors) || miniFatSectors.size() < miniFatSectors_)
            return false;
        for (quint32 s : miniFatSectors) {
            if (!wholeSector(s))
                return false;
            for (qint64 i = 0; i < perSector(); ++i)
                miniFat.push_back(le32(sectorOffset(s) + 4 * i));
        }
        // The mini stream's size, rounded up to whole mini sectors, limits the chain. A 1000-byte
        // mini stream holds 16, so a 100-byte stream needs a chain of 2 sectors within 0 to 15.
        const auto miniSectors = quint32((root.size + (1u << kMiniShift) - 1) >> kMiniShift);
        return chain(e.start, miniFat, miniSectors, &sectors) && quint64(sectors.size()) << kMiniShift >= e.size;
    }

    const uchar *data_;
    qint64 size_;
    int shift_ = 9;
    quint32 sectors_ = 0, fatSectors_ = 0, firstDirectory_ = 0, firstMiniFat_ = 0, miniFatSectors_ = 0;
    quint32 firstDifat_ = 0, difatSectors_ = 0;
    std::vector<quint32> fat_;
    std::vector<Entry> entries_;
    std::vector<quint32> streams_;  // the streams in the tree, by entry
};

}  // namespace

// The file is mapped whole, and Compound reads only from the mapping; an empty file or a failed
// mapping counts as not OLE2.
bool oleHeaderSound(const QString &path, QString *why)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return *why = QStringLiteral("cannot open %1").arg(path), false;
    const qint64 size = file.size();
    const uchar *data = size > 0 ? file.map(0, size) : nullptr;
    if (!data)
        return *why = QStringLiteral("not an OLE2 file"), false;
    const QString fault = Compound(data, size).fault();
    // The mapping is released before the result is reported, once Compound has done all its reads.
    file.unmap(const_cast<uchar *>(data));
    if (!fault.isEmpty())
        *why = QStringLiteral("not a readable workbook: %1").arg(fault);
    return fault.isEmpty();
}

}  // namespace ext
