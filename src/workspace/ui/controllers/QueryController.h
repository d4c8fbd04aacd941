#pragma once
// The archive query builder (ASelectDate): in front of the external-data page it runs
// an archive query into DBGridSQL; in front of any other page it puts the chosen
// meters into the buffer.
#include <QObject>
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

private:
    void runArchiveQuery(const BuiltQuery &query);
    void loadBufferSelection(const BuiltQuery &selection);
    CurrentRowModel *upperDetailModel() const;
    void updateBufferCount();

    TDM &dm_;
    Workspace &workspace_;
    TFSQLShape *fSQLShape_ = nullptr;  // a child of the main window
    std::shared_ptr<QueryHalves> sqlQuery_;
};
