/*
 * Owns the archive's connection and its many DataViews, and opens and closes them as one. open
 * connects, then opens the main views in order, undoing everything if any step fails. close shuts
 * every view, clears diagram pictures, compacts the file when that is worthwhile and keeps a
 * backup copy. The connection's rollback handler makes the root views re-read, so the screens
 * match what the file holds after a failed batch.
 */
#include "store/TDM.h"

#include "common/Prompts.h"
#include "lang/Messages.h"
#include "store/Backups.h"
#include "store/Compaction.h"
#include "store/UTools.h"

#include <QDir>

#include <SQLiteCpp/Database.h>

namespace {

// Caption of the message shown when the file is not found.
const QString kErrorCaption = QStringLiteral("Ошибка");

// The columns read by the report view of types.
QStringList tipReportColumns()
{
    return {QStringLiteral("PIndex"), QStringLiteral("PTipCH"),      QStringLiteral("PUnom"),
            QStringLiteral("PInom"),  QStringLiteral("PReductRate"), QStringLiteral("PClassT")};
}

}  // namespace

// Every view is built on connection_, and some take the address of another view. Members are
// initialised in declaration order, so connection_ and each view named here must be declared
// before the views that use them.
TDM::TDM(QObject *parent)
    : QObject(parent), ADOTip(connection_, QStringLiteral("TTip")),
      ADOIdent(connection_, QStringLiteral("TIdent"), &ADOTip),
      ADOResult(connection_, QStringLiteral("TResult"), &ADOIdent),
      ADODataProfile(connection_, QStringLiteral("TDataProfile"), &ADOIdent),
      ADOProfile(connection_, QStringLiteral("TProfile"), &ADODataProfile),
      ADOSinhro(connection_, QStringLiteral("TSTip")),
      ADOSinhroResult(connection_, QStringLiteral("TSResult"), &ADOSinhro),
      ADOSDataProfile(connection_, QStringLiteral("TSDataProfile"), &ADOSinhro),
      ADOSinhroProfile(connection_, QStringLiteral("TSProfile"), &ADOSDataProfile),
      ADOTableTip(connection_, QStringLiteral("TTableTip")),
      ADOrepTip(connection_, QStringLiteral("TTip"), nullptr, tipReportColumns()),
      ADORepIdent(connection_, QStringLiteral("TIdent"), &ADOrepTip),
      ADORepResult(connection_, QStringLiteral("TResult"), &ADORepIdent),
      ADOrepDataProfile(connection_, QStringLiteral("TDataProfile"), &ADORepIdent),
      ADORepProfile(connection_, QStringLiteral("TProfile"), &ADOrepDataProfile),
      ADOSinhroRepTip(connection_, QStringLiteral("TSTip")),
      ADOSinhroRepResult(connection_, QStringLiteral("TSResult"), &ADOSinhroRepTip),
      ADOSinhroRepDataProfile(connection_, QStringLiteral("TSDataProfile"), &ADOSinhroRepTip),
      ADOSinhroRepProfile(connection_, QStringLiteral("TSProfile"), &ADOSinhroRepDataProfile),
      ADODataSetSQL(connection_), ADOQuerySQL(connection_), ADOQueryIdent(connection_), ADOCommand(connection_),
      ADOExport(connection_)
{
    // Object names equal the member names; open puts them in front of a failing view's error.
    const std::pair<DataView *, const char *> names[] = {{&ADOTip, "ADOTip"},
                                                         {&ADOIdent, "ADOIdent"},
                                                         {&ADOResult, "ADOResult"},
                                                         {&ADODataProfile, "ADODataProfile"},
                                                         {&ADOProfile, "ADOProfile"},
                                                         {&ADOSinhro, "ADOSinhro"},
                                                         {&ADOSinhroResult, "ADOSinhroResult"},
                                                         {&ADOSDataProfile, "ADOSDataProfile"},
                                                         {&ADOSinhroProfile, "ADOSinhroProfile"},
                                                         {&ADOTableTip, "ADOTableTip"},
                                                         {&ADOrepTip, "ADOrepTip"},
                                                         {&ADORepIdent, "ADORepIdent"},
                                                         {&ADORepResult, "ADORepResult"},
                                                         {&ADOrepDataProfile, "ADOrepDataProfile"},
                                                         {&ADORepProfile, "ADORepProfile"},
                                                         {&ADOSinhroRepTip, "ADOSinhroRepTip"},
                                                         {&ADOSinhroRepResult, "ADOSinhroRepResult"},
                                                         {&ADOSinhroRepDataProfile, "ADOSinhroRepDataProfile"},
                                                         {&ADOSinhroRepProfile, "ADOSinhroRepProfile"},
                                                         {&ADODataSetSQL, "ADODataSetSQL"},
                                                         {&ADOQuerySQL, "ADOQuerySQL"},
                                                         {&ADOQueryIdent, "ADOQueryIdent"}};
    for (const auto &[view, name] : names)
        view->setObjectName(QLatin1String(name));

    // Both pre-post checks run their lookups through ADOQueryIdent.
    ADOTip.setBeforePost([this](DataView &view) { return checkTipBeforePost(view, ADOQueryIdent); });
    ADOIdent.setBeforePost([this](DataView &view) { return checkIdentBeforePost(view, ADOQueryIdent); });

    // The type name is sent again after every move or post on ADOTip.
    connect(&ADOTip, &DataView::scrolled, this, &TDM::emitTypeName);
    connect(&ADOTip, &DataView::posted, this, &TDM::emitTypeName);
    for (DataView *results : {&ADOResult, &ADOSinhroResult}) {
        connect(results, &DataView::currentChanged, this, [this, results] { emit currentResultChanged(results); });
        connect(results, &DataView::currentDataChanged, this, [this, results] { emit currentResultChanged(results); });
    }

    // A failure that undid a batch's uncommitted rows: show what the file really holds,
    // once the failing post has returned.
    connection_.setRolledBackHandler([this] {
        // Queued, so the re-read runs after the failing post has returned, not inside it.
        QMetaObject::invokeMethod(
            this,
            [this] {
                for (DataView *root : {&ADOTip, &ADOSinhro, &ADOTableTip, &ADOrepTip, &ADOSinhroRepTip})
                    if (root->isActive())
                        root->requery();
            },
            Qt::QueuedConnection);
    });
}

TDM::~TDM()
{
    close();
}

bool TDM::open()
{
    // Calling open on an open archive does nothing.
    if (isOpen())
        return true;
    // The file is looked up in the current directory at the time of the call.
    filePath_ = QDir::current().absoluteFilePath(databaseFileName());
    lastError_.clear();
    ArchiveVersions::Outcome versions;
    bool ok = connection_.open(filePath_, &lastError_, &versions);
    const QList<DataView *> opening = {&ADOTip,    &ADOIdent,        &ADOResult,       &ADODataProfile,   &ADOProfile,
                                       &ADOSinhro, &ADOSinhroResult, &ADOSDataProfile, &ADOSinhroProfile, &ADOTableTip};
    // Views are opened in list order, stopping at the first failure.
    for (DataView *view : opening) {
        if (!ok)
            break;
        if (!view->open()) {
            lastError_ = view->objectName() + QStringLiteral(": ") + view->lastError();
            ok = false;
        }
    }
    // Every view in the list is closed, including those never opened.
    if (!ok) {
        for (DataView *view : opening)
            view->close();
        connection_.close();
        // A file of another version gets its own message: "not found" would mislead.
        if (versions.kind == ArchiveVersions::Outcome::Newer || versions.kind == ArchiveVersions::Outcome::Failed) {
            showMessage(ArchiveVersions::message(versions, filePath_), msg(Msg::ErrorCaption), PromptIcon::Error);
            return false;
        }
        // The file opened is EnergyDB.mdb; the message has always named it EnergyDb.mdb.
        showMessage(QStringLiteral("Файл ")
                        + QDir::toNativeSeparators(QDir::currentPath() + QStringLiteral("/EnergyDb.mdb"))
                        + QStringLiteral(" не найден !!!"),
                    kErrorCaption, PromptIcon::Error);
        return false;
    }
    // A successful upgrade is still reported, as information.
    if (versions.kind == ArchiveVersions::Outcome::Upgraded)
        showMessage(ArchiveVersions::message(versions, filePath_),
                    ruEn(QStringLiteral("Информация"), QStringLiteral("Information")), PromptIcon::Information);
    emitTypeName();
    return true;
}

QList<DataView *> TDM::closingOrder()
{
    // Unlike the opening order, ADOProfile closes before ADODataProfile, and the report and SQL
    // views are closed too.
    return {&ADOTip,
            &ADOIdent,
            &ADOResult,
            &ADOProfile,
            &ADODataProfile,
            &ADOSinhro,
            &ADOSinhroResult,
            &ADOSDataProfile,
            &ADOSinhroProfile,
            &ADOTableTip,
            &ADOrepTip,
            &ADORepIdent,
            &ADORepResult,
            &ADOrepDataProfile,
            &ADORepProfile,
            &ADOSinhroRepTip,
            &ADOSinhroRepResult,
            &ADOSinhroRepDataProfile,
            &ADOSinhroRepProfile,
            &ADODataSetSQL,
            &ADOQuerySQL,
            &ADOQueryIdent};
}

void TDM::closeViews()
{
    for (DataView *view : closingOrder())
        view->close();
}

bool TDM::clearPictures(bool *cleared)
{
    // Only rows holding a picture are written: the same result as clearing every row,
    // without rewriting a whole archive at each exit.
    *cleared = false;
    // Pictures are cleared in the results table and in the exchange results table.
    for (const QString &table : {QStringLiteral("TResult"), QStringLiteral("TSResult")}) {
        ADOCommand.setSql(QStringLiteral("UPDATE %1 SET PDiagramm = NULL WHERE PDiagramm IS NOT NULL").arg(table));
        if (!ADOCommand.execute()) {
            showMessage(
                ruEn(QStringLiteral(
                         "Не удалось удалить рисунки диаграмм из таблицы %1: %2\nСжатие базы данных не выполнено."),
                     QStringLiteral(
                         "Unable to remove the diagram pictures from table %1: %2\nThe database was not compacted."))
                    .arg(table, ADOCommand.lastError()),
                msg(Msg::ErrorCaption), PromptIcon::Error);
            return false;
        }
        *cleared = *cleared || ADOCommand.rowsAffected() > 0;
    }
    return true;
}

bool TDM::worthCompacting(bool picturesCleared)
{
    // Rows just rewritten are reason enough to compact.
    if (picturesCleared)
        return true;
    try {
        SQLite::Database &db = connection_.database();
        const qint64 pages = db.execAndGet("PRAGMA page_count").getInt64();
        const qint64 freePages = db.execAndGet("PRAGMA freelist_count").getInt64();
        // Compacts when more than a tenth of the pages are free: with 1000 pages, 101 free gives
        // 1010 > 1000 and compacts, while 100 free does not.
        return freePages * 10 > pages;
    } catch (const std::exception &) {
        // If the page counts cannot be read, the file is not compacted.
        return false;
    }
}

void TDM::close()
{
    if (!isOpen())
        return;
    // Views are closed before the cleanup writes start.
    closeViews();
    bool picturesCleared = false;
    // A failed picture clearing also skips compaction, but a backup is still attempted.
    if (!clearPictures(&picturesCleared) || !worthCompacting(picturesCleared)) {
        connection_.close();
        keepBackup();
        return;
    }
    QString error;
    // On failure the message says the file was left unchanged, and the backup below still runs.
    if (!compactDatabase(connection_, &error))
        showMessage(ruEn(QStringLiteral("Сжатие файла %1 не выполнено: %2\nФайл оставлен без изменений."),
                         QStringLiteral("The file %1 was not compacted: %2\nThe file was left unchanged."))
                        .arg(QDir::toNativeSeparators(filePath_), error),
                    msg(Msg::ErrorCaption), PromptIcon::Error);
    keepBackup();
}

// Closes with no picture clearing, no compaction and no backup.
void TDM::closeWithoutUpkeep()
{
    if (!isOpen())
        return;
    closeViews();
    connection_.close();
}

void TDM::keepBackup()
{
    // A copy of the closed file: the compaction, when there was one, is not repeated.
    QString error;
    // Returns at once when backups are off, or when the daily copy succeeds.
    if (!keepsBackups_ || Backups::keepDailyCopy(filePath_, &error))
        return;
    showMessage(
        Backups::text("BackupFailed", QStringLiteral("Резервная копия архива %1 не сделана: %2\nАрхив не изменен."),
                      QStringLiteral("No backup copy of the archive %1 was made: %2\nThe archive is unchanged."))
            .arg(QDir::toNativeSeparators(filePath_), error),
        msg(Msg::ErrorCaption), PromptIcon::Error);
}

bool TDM::emptyExchangeBuffer(QString *error)
{
    // The exchange views are closed before their tables are emptied.
    for (DataView *view : {&ADOSinhroProfile, &ADOSinhroResult, &ADOSDataProfile, &ADOSinhro})
        view->close();
    // Profile days go too: left behind, they would attach to the next meter given their key.
    bool ok = true;
    // Child tables are emptied before TSTip, their parent.
    for (const char *table : {"TSResult", "TSProfile", "TSDataProfile", "TSTip"}) {
        ADOExport.setSql(QStringLiteral("DELETE FROM %1").arg(QLatin1String(table)));
        if (!ADOExport.execute()) {
            if (error)
                *error = ADOExport.lastError();
            ok = false;
            // Stops at the first failure; the tables after it keep their rows.
            break;
        }
    }
    // The views are reopened whether or not the deletes succeeded.
    for (DataView *view : {&ADOSinhro, &ADOSDataProfile, &ADOSinhroResult, &ADOSinhroProfile})
        view->open();
    return ok;
}

void TDM::emitTypeName()
{
    // Sends the PTipCH field of the current row of ADOTip.
    emit currentTypeNameChanged(ADOTip.field(u"PTipCH").toString());
}
