/*
 * Holds the one table of report kinds, built on first use and kept for the program's life, and
 * finds a kind's row in it. In each row the datasets and conditions line up one to one, outermost
 * first. Its statements fill the report window's tree: typeStatement lists types that have
 * something to report, and childStatement, bound to one type key, lists what can be ticked under
 * it.
 */
#include "views/ReportKinds.h"

#include <algorithm>

namespace ReportKinds {
namespace {

std::vector<ReportKindRow> makeKinds()
{
    // The menu and caption texts are shared between rows; each row's key fields name their English
    // forms in the language file.
    const QString results = QStringLiteral("Результаты поверки");
    const QString profiles = QStringLiteral("Результаты среза профиля");
    const QString fromArchive = QStringLiteral("Из \"Архива\"");
    const QString fromBuffer = QStringLiteral("Из \"Буфера обмена\"");
    // An archive type's meters, and the meters of the ticked days.
    const QString typesOfMeters = QStringLiteral("PIndex IN (SELECT PSecIndex FROM TIdent WHERE PIndex IN %1)");
    // Used only by archive profiles, whose ticks are days: it turns ticked day keys into their
    // meters' keys.
    const QString metersOfDays = QStringLiteral("(SELECT PSecIndex FROM TDataProfile WHERE PIndex IN %1)");
    // Fields a row leaves out keep their defaults, so only archive profiles tick days. The rows
    // stand in report-menu order, with both results kinds before both profiles kinds. The
    // archive-profile conditions are built with arg, which does not rescan the text it inserts, so
    // typesOfMeters.arg(metersOfDays) still holds one %1: PIndex IN (SELECT PSecIndex FROM TIdent
    // WHERE PIndex IN (SELECT PSecIndex FROM TDataProfile WHERE PIndex IN %1)), which picks types
    // from ticked days. Buffer rows are their own meters, so their child statement returns the
    // bound type row itself.
    return {
        {.kind = ReportKind::ArchiveResults,
         .action = QStringLiteral("APArhive"),
         .caption = fromArchive,
         .captionKey = QStringLiteral("R_RP_FromArh"),
         .menu = results,
         .menuKey = QStringLiteral("R_ResPov"),
         .datasets = {QStringLiteral("DBTip"), QStringLiteral("DBIdent"), QStringLiteral("DBResult")},
         .typeStatement =
             QStringLiteral("SELECT t.PIndex, t.PTipCH FROM TTip t WHERE EXISTS (SELECT 1 FROM TIdent i "
                            "JOIN TResult r ON r.PSecIndex = i.PIndex WHERE i.PSecIndex = t.PIndex) ORDER BY t.PIndex"),
         .childStatement =
             QStringLiteral("SELECT i.PIndex, i.PNumber FROM TIdent i WHERE i.PSecIndex = ? "
                            "AND EXISTS (SELECT 1 FROM TResult r WHERE r.PSecIndex = i.PIndex) ORDER BY i.PIndex"),
         .conditions = {typesOfMeters, QStringLiteral("PIndex IN %1"), QStringLiteral("PSecIndex IN %1")}},
        // A buffer row is its own type and meter.
        {.kind = ReportKind::BufferResults,
         .action = QStringLiteral("APSinhro"),
         .caption = fromBuffer,
         .captionKey = QStringLiteral("R_RP_FromBuf"),
         .menu = results,
         .menuKey = QStringLiteral("R_ResPov"),
         .datasets = {QStringLiteral("DBSinhroTip"), QStringLiteral("DBSinhroResult")},
         .typeStatement =
             QStringLiteral("SELECT s.PIndex, s.PTipCH FROM TSTip s "
                            "WHERE EXISTS (SELECT 1 FROM TSResult r WHERE r.PSecIndex = s.PIndex) ORDER BY s.PIndex"),
         .childStatement = QStringLiteral("SELECT s.PIndex, s.PNumber FROM TSTip s WHERE s.PIndex = ? "
                                          "AND EXISTS (SELECT 1 FROM TSResult r WHERE r.PSecIndex = s.PIndex)"),
         .conditions = {QStringLiteral("PIndex IN %1"), QStringLiteral("PSecIndex IN %1")}},
        {.kind = ReportKind::ArchiveProfiles,
         .action = QStringLiteral("ASArhive"),
         .caption = fromArchive,
         .captionKey = QStringLiteral("R_RS_FromArh"),
         .menu = profiles,
         .menuKey = QStringLiteral("R_ResSr"),
         .datasets = {QStringLiteral("DBTip"), QStringLiteral("DBIdent"), QStringLiteral("DBProfileData"),
                      QStringLiteral("DBProfile")},
         .typeStatement =
             QStringLiteral("SELECT t.PIndex, t.PTipCH FROM TTip t WHERE EXISTS (SELECT 1 FROM TIdent i "
                            "JOIN TDataProfile d ON d.PSecIndex = i.PIndex JOIN TProfile p ON p.PSecIndex = d.PIndex "
                            "WHERE i.PSecIndex = t.PIndex) ORDER BY t.PIndex"),
         .childStatement = QStringLiteral(
             "SELECT i.PIndex, i.PNumber, d.PIndex, d.PData FROM TIdent i JOIN TDataProfile d ON d.PSecIndex = "
             "i.PIndex "
             "WHERE i.PSecIndex = ? AND EXISTS (SELECT 1 FROM TProfile p WHERE p.PSecIndex = d.PIndex) "
             "ORDER BY i.PIndex, d.PData, d.PIndex"),
         .ticksDays = true,
         .conditions = {typesOfMeters.arg(metersOfDays), QStringLiteral("PIndex IN %1").arg(metersOfDays),
                        QStringLiteral("PIndex IN %1"), QStringLiteral("PSecIndex IN %1")}},
        {.kind = ReportKind::BufferProfiles,
         .action = QStringLiteral("ASSinhro"),
         .caption = fromBuffer,
         .captionKey = QStringLiteral("R_RS_FromBuf"),
         .menu = profiles,
         .menuKey = QStringLiteral("R_ResSr"),
         .datasets = {QStringLiteral("DBSinhroTip"), QStringLiteral("DBSinhroProfileData"),
                      QStringLiteral("DBSinhroProfile")},
         .typeStatement =
             QStringLiteral("SELECT s.PIndex, s.PTipCH FROM TSTip s WHERE EXISTS (SELECT 1 FROM TSDataProfile d "
                            "JOIN TSProfile p ON p.PSecIndex = d.PIndex WHERE d.PSecIndex = s.PIndex) "
                            "ORDER BY s.PIndex"),
         .childStatement =
             QStringLiteral("SELECT s.PIndex, s.PNumber FROM TSTip s WHERE s.PIndex = ? AND EXISTS (SELECT 1 FROM "
                            "TSDataProfile d JOIN TSProfile p ON p.PSecIndex = d.PIndex WHERE d.PSecIndex = s.PIndex)"),
         .conditions = {QStringLiteral("PIndex IN %1"), QStringLiteral("PSecIndex IN %1"),
                        QStringLiteral("PSecIndex IN (SELECT PIndex FROM TSDataProfile "
                                       "WHERE PSecIndex IN %1)")}},
    };
}

}  // namespace

const std::vector<ReportKindRow> &all()
{
    // Built once, on the first call, so callers may keep the returned reference.
    static const std::vector<ReportKindRow> rows = makeKinds();
    return rows;
}

const ReportKindRow &of(ReportKind kind)
{
    // Returned for a value no row has. Its lists and statements are empty, while its kind field
    // still holds the default ArchiveResults.
    static const ReportKindRow none{};
    const std::vector<ReportKindRow> &rows = all();
    // A linear search over four rows; the first row with the kind wins.
    const auto found =
        std::find_if(rows.begin(), rows.end(), [kind](const ReportKindRow &r) { return r.kind == kind; });
    // Both possible results are static, so the reference outlives the call.
    return found == rows.end() ? none : *found;
}

}  // namespace ReportKinds
