#pragma once
// The commands for the current grid: print preview, print, and save as a text, CSV,
// HTML, RTF or Excel file (APrintView, APrint, ASaveTableAS).
#include <QObject>
#include <memory>

class ActionRegistry;
class QPrinter;
class TDBGrid;
class TDM;
class Workspace;

class PrintingController : public QObject {
    Q_OBJECT
public:
    PrintingController(TDM &dm, ActionRegistry &actions, Workspace &workspace, QObject *parent = nullptr);

    void previewCurrentGrid();
    void printCurrentGrid();
    void saveCurrentGrid();
    // The line printed over a grid, by the data it shows; empty for none.
    QString printTitle(const TDBGrid *grid) const;

private:
    QPrinter &gridPrinter();

    TDM &dm_;
    Workspace &workspace_;
    std::shared_ptr<QPrinter> printer_;  // one printer for preview and print, made when first needed
};
