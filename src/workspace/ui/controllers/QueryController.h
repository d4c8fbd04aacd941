#pragma once
// The archive query builder (ASelectDate): in front of the external-data page it runs
// an archive query into DBGridSQL; in front of any other page it puts the chosen
// meters into the buffer. Reading the tree, the query and the buffer selection each
// show a window with Cancel once they run longer than half a second (QueryProgress);
// a cancel leaves the tree, the grid and the buffer as they were, without a message.
#include <QObject>
#include <functional>
#include <memory>

class ActionRegistry;
class CurrentRowModel;
class TDBGrid;
class TDM;
class TFSQLShape;
class Workspace;
struct BuiltQuery;
struct QueryHalves;

class QueryController : public QObject {
    Q_OBJECT
public:
    QueryController(TDM &dm, ActionRegistry &actions, Workspace &workspace, QObject *parent = nullptr);

    void selectFromArchive();
    // The builder window, made on first use.
    TFSQLShape *FSQLShape();
    // SQLSelectPart and SQLFromPart of the last archive query built, for the export.
    const QueryHalves &SQLQuery() const;
    // Titles, formats and code lists of the builder's fields in DBGridSQL.
    void relabelQueryColumns();
    // The clock the progress windows read (milliseconds); a steady timer unless set.
    void setProgressClock(std::function<qint64()> clock);

private:
    // False when the user cancelled it.
    bool runArchiveQuery(const BuiltQuery &query);
    void loadBufferSelection(const BuiltQuery &selection);
    CurrentRowModel *upperDetailModel() const;
    void updateBufferCount();

    TDM &dm_;
    Workspace &workspace_;
    TFSQLShape *fSQLShape_ = nullptr;  // a child of the main window
    std::shared_ptr<QueryHalves> sqlQuery_;
    std::function<qint64()> progressClock_;
};
