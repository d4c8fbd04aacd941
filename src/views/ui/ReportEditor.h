#pragma once
// The template editor: the template's source, the kind's datasets and aliases (a
// double click inserts the tag), the parse error with its place, warnings for tags that
// match no alias, a live preview on sample rows, and Save / Save As into the
// language's template folder.
#include "views/ReportDatasets.h"
#include "views/ui/ReportDocument.h"

#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QTextBrowser;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;

class ReportEditor : public QDialog {
    Q_OBJECT
public:
    // `path` empty: a new template (Save asks for a name).
    ReportEditor(ReportKind kind, bool english, const QString &folder, const QString &path, const QString &text,
                 ReportPictureFunction picture, QWidget *parent = nullptr);

    QPlainTextEdit *source() const { return source_; }
    QTreeWidget *fields() const { return fields_; }
    QLabel *problems() const { return problems_; }
    QTextBrowser *preview() const { return preview_; }
    QString path() const { return path_; }
    // File name (without folder) of the last save; empty when nothing was saved.
    QString savedName() const { return savedName_; }

    void updatePreview();  // also done shortly after every change
    bool save();
    bool saveAs();

private:
    void buildFieldList();
    void insertTag(QTreeWidgetItem *item);
    bool writeTo(const QString &path);

    ReportKind kind_;
    bool english_;
    QString folder_;
    QString path_;
    QString savedName_;
    ReportPictureFunction picture_;
    std::vector<ReportDataset> datasets_;
    QPlainTextEdit *source_ = nullptr;
    QTreeWidget *fields_ = nullptr;
    QLabel *problems_ = nullptr;
    QTextBrowser *preview_ = nullptr;
    QTimer *previewTimer_ = nullptr;
    std::unique_ptr<ReportDocument> document_;
};
