#pragma once
// TDM: the data module. It owns the one connection to EnergyDB.mdb in the working
// directory and every view and command of the program.
//
//   TDM dm;
//   if (!dm.open())          // the "not found" message was shown; end the program
//       return 1;
//   dm.ADOTip.first();       // the ten working views are open on their first rows
//   {
//       TDM::WriteBatch batch(dm);   // group the commits of many posts
//       ... dm.ADOSinhroProfile.append(); ... post(); ...
//   }                                // committed here (and at every refused post)
//   dm.close();              // also done by the destructor: views, pictures, compaction,
//                            // the day's backup copy
//
// Links: ADOIdent follows ADOTip, ADOResult and ADODataProfile follow ADOIdent,
// ADOProfile follows ADODataProfile; ADOSinhroResult and ADOSDataProfile follow
// ADOSinhro, ADOSinhroProfile follows ADOSDataProfile. The report views follow each
// other the same way. ADOTip and ADOIdent run the record rules on every post.
#include "store/Command.h"
#include "store/Connection.h"
#include "store/DataView.h"

#include <QObject>
#include <QString>

class TDM : public QObject {
    Q_OBJECT
public:
    explicit TDM(QObject *parent = nullptr);
    ~TDM() override;

    // Opens EnergyDB.mdb of the working directory and the ten working views. On any
    // failure shows the "not found" message and returns false; never creates the file.
    bool open();
    bool isOpen() const { return connection_.isOpen(); }
    // Closes the views, clears the diagram pictures, closes the connection,
    // compacts the file when that is worth it and keeps the day's copy of it in the
    // folder "backup" beside it (see Backups.h; a failed copy is reported, the file
    // stays as the close left it).
    void close();
    // Closes the views and the connection only, leaving the file as it stands: a
    // restore replaces it next.
    void closeWithoutUpkeep();
    // Whether close() keeps the day's copy (on by default).
    void setKeepsBackups(bool keep) { keepsBackups_ = keep; }
    QString filePath() const { return filePath_; }
    QString lastError() const { return lastError_; }  // why open() failed, for logs
    Connection &connection() { return connection_; }

    // Empties the exchange buffer (TSTip with the results, days and slices read for
    // its meters) and opens its views again. A table that cannot be emptied stops
    // the emptying there: false, with the store's error in *error for the caller's
    // message; the views are open again either way.
    bool emptyExchangeBuffer(QString *error = nullptr);

    // Groups the commits of the posts made while it lives (nesting allowed); every
    // post before a refused one is committed at the refusal.
    class WriteBatch {
    public:
        explicit WriteBatch(TDM &dm) : connection_(dm.connection_) { connection_.beginBatch(); }
        ~WriteBatch() { connection_.endBatch(); }
        WriteBatch(const WriteBatch &) = delete;
        WriteBatch &operator=(const WriteBatch &) = delete;

    private:
        Connection &connection_;
    };

private:
    Connection connection_;

public:
    // Working views, open from open() to close().
    DataView ADOTip;
    DataView ADOIdent;
    DataView ADOResult;
    DataView ADODataProfile;
    DataView ADOProfile;
    DataView ADOSinhro;
    DataView ADOSinhroResult;
    DataView ADOSDataProfile;
    DataView ADOSinhroProfile;
    DataView ADOTableTip;

    // Report views, opened on demand by the report builder.
    DataView ADOrepTip;
    DataView ADORepIdent;
    DataView ADORepResult;
    DataView ADOrepDataProfile;
    DataView ADORepProfile;
    DataView ADOSinhroRepTip;
    DataView ADOSinhroRepResult;
    DataView ADOSinhroRepDataProfile;
    DataView ADOSinhroRepProfile;

    // Statement views (queries set at run time) and command objects.
    DataView ADODataSetSQL;
    DataView ADOQuerySQL;
    DataView ADOQueryIdent;
    Command ADOCommand;
    Command ADOExport;

    static QString databaseFileName() { return QStringLiteral("EnergyDB.mdb"); }

signals:
    // After every move of ADOTip (and at open, and after a post of it): its PTipCH.
    void currentTypeNameChanged(const QString &name);
    // The current row of ADOResult or ADOSinhroResult moved or its data changed.
    void currentResultChanged(DataView *view);

private:
    QList<DataView *> closingOrder();
    void closeViews();
    bool clearPictures(bool *cleared);
    bool worthCompacting(bool picturesCleared);
    void emitTypeName();

    void keepBackup();

    QString filePath_;
    QString lastError_;
    bool keepsBackups_ = true;
};
