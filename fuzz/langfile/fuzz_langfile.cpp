#include "lang/ProfileFile.h"

#include <cstdio>
#include <cstdlib>

namespace {

void require(bool rule, const char *what)
{
    if (rule)
        return;
    std::fprintf(stderr, "broken rule: %s\n", what);
    std::abort();
}

// Every byte of `before` is still there, in order: an addition only inserts.
bool onlyInserted(const QByteArray &before, const QByteArray &after)
{
    qsizetype at = 0;
    for (const char c : before) {
        at = after.indexOf(c, at);
        if (at < 0)
            return false;
        ++at;
    }
    return after.size() > before.size();
}

}  // namespace

// The first bytes pick a section and a key (names the windows use, and odd ones);
// the rest is the file.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const QString sections[] = {QStringLiteral("FMain"), QStringLiteral("DM"), QStringLiteral("fcom"),
                                       QStringLiteral("Data processing"), QStringLiteral("S")};
    static const QString keys[] = {QStringLiteral("Form_Caption"), QStringLiteral("NumCh"),
                                   QStringLiteral("External data processing"), QStringLiteral("K"),
                                   QStringLiteral("1ph")};
    if (size < 1)
        return 0;
    const QString &section = sections[data[0] % 5];
    const QString &key = keys[(data[0] / 5) % 5];
    ProfileFile file(QByteArray(reinterpret_cast<const char *>(data) + 1, static_cast<qsizetype>(size - 1)));

    const std::optional<QString> text = file.read(section, key);
    require(!text || text->size() <= ProfileFile::maxTextLength, "text within 2047 characters");
    if (text)
        return 0;

    const QByteArray before = file.bytes();
    file.addEmptyEntry(section, key);
    require(onlyInserted(before, file.bytes()), "adding an entry only inserts bytes");
    require(file.read(section, key) == QString(), "the added entry reads back empty");
    return 0;
}
