#pragma once
// TFInitReport: the report window. The user ticks meters (or archive profile days) in
// a tree, picks a template of the report kind and previews, prints or edits it.
//
//   TFInitReport reports(dm);
//   reports.setPictureFunction(diagramPicture);
//   reports.showFor(ReportKind::ArchiveResults);   // fills tree and template list
//   ... closed() when it closes (close button, Esc, or before a preview)
#include "views/ReportDatasets.h"
#include "views/ui/ReportDocument.h"

#include <QWidget>
#include <functional>
#include <memory>

class QComboBox;
class QTreeView;
class ReportTreeModel;
class QAction;
class QLabel;
class QToolButton;
class TDM;

class TFInitReport : public QWidget {
    Q_OBJECT
public:
    explicit TFInitReport(TDM &dm, QWidget *parent = nullptr);
    ~TFInitReport() override;

    void setPictureFunction(ReportPictureFunction picture) { picture_ = std::move(picture); }
    void setRealLengthVectors(std::function<bool()> option) { realLength_ = std::move(option); }
    // What preview and print do with a prepared report (tests replace the dialogs).
    void setPreviewer(std::function<void(ReportPages &)> previewer) { previewer_ = std::move(previewer); }
    void setPrinter(std::function<void(ReportPages &)> printer) { printer_ = std::move(printer); }

    // Fills the tree and the template list for the kind and shows the window.
    void showFor(ReportKind kind);
    ReportKind kind() const { return kind_; }
    QString templateFolder() const { return folder_; }

    QTreeView *tree() const { return tree_; }
    ReportTreeModel *treeModel() const { return model_; }
    QComboBox *templates() const { return templates_; }
    QAction *action(const QString &name) const;  // "ASelectAll", "ADeSelectAll", "APreeView", "APrint", "ADesign"

    void setAllTicked(bool ticked);
    void refreshTemplates();
    void preview();
    void print();
    void design();

    // The report of the ticked rows in the chosen template; null, after telling the
    // user why, when nothing is ticked, no template is chosen, it cannot be read or
    // the user declines a long report.
    std::unique_ptr<ReportPages> prepareReport();

signals:
    void closed();

protected:
    // Under English the window takes its texts from the language file at each showing.
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void buildTree();
    std::vector<qint64> tickedKeys();
    bool english() const;

    TDM &dm_;
    ReportKind kind_ = ReportKind::ArchiveResults;
    QString russianFolder_;
    QString englishFolder_;
    QString folder_;
    QTreeView *tree_ = nullptr;
    ReportTreeModel *model_ = nullptr;
    QComboBox *templates_ = nullptr;
    QLabel *templateLabel_ = nullptr;
    QToolButton *refresh_ = nullptr;
    QHash<QString, QAction *> actions_;
    ReportPictureFunction picture_;
    std::function<bool()> realLength_;
    std::function<void(ReportPages &)> previewer_;
    std::function<void(ReportPages &)> printer_;
};
