/*
 * Maps each GridId to its grid's object name by its position in a fixed table, and a name back to
 * its id by an exact, case-sensitive search; GridId::Count stands for no name either way.
 */
#include "workspace/ui/GridId.h"

#include <array>

namespace {

const std::array<const char *, std::size_t(GridId::Count)> kNames = {
    "DBGridTTipSinch", "DBGridTSinhroResult", "DBGridDataProfileSinch", "DBGridEh2",     "DBGridSQL",  "DBGridTtip",
    "DBGridTIdent",    "DBGridTResult",       "DBGridDataProfile",      "DBGridProfile", "DBGridDop1", "DBGridDop"};

}  // namespace

QString gridName(GridId id)
{
    return id == GridId::Count ? QString() : QLatin1String(kNames[std::size_t(id)]);
}

GridId gridIdOf(const QString &name)
{
    for (std::size_t i = 0; i < kNames.size(); ++i)
        if (name == QLatin1String(kNames[i]))
            return GridId(i);
    return GridId::Count;
}
