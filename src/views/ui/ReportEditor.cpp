/*
 * Builds the template designer dialog. It holds a tree of the kind's datasets and fields, whose
 * items carry the text to insert, next to the source editor, a problems label and a preview
 * browser. Each edit restarts a single-shot timer, after which updatePreview parses the source and
 * lists the parse error or the unknown tags. For a valid template it also renders sample content
 * into a fresh ReportDocument. Saving writes the source as UTF-8 through QSaveFile, and Save As
 * keeps only the chosen file name and places the file in the template folder.
 */
#include "views/ui/ReportEditor.h"

#include "common/Prompts.h"
#include "lang/Messages.h"
#include "views/ReportData.h"
#include "views/ReportTemplate.h"
#include "workspace/SavePath.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QSplitter>
#include <QTextBrowser>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// The item data role that holds the text a double click inserts into the source.
constexpr int kTagRole = Qt::UserRole;

}  // namespace

ReportEditor::ReportEditor(ReportKind kind, bool english, const QString &folder, const QString &path,
                           const QString &text, ReportPictureFunction picture, QWidget *parent)
    : QDialog(parent), kind_(kind), english_(english), folder_(folder), path_(path), picture_(std::move(picture)),
      datasets_(ReportDatasets::forKind(kind, english))
{
    setObjectName(QStringLiteral("ReportEditor"));
    // The title shows only the file name, or a new-template label when no path was given.
    setWindowTitle(ruEn(QStringLiteral("Дизайнер отчетов"), QStringLiteral("Report designer")) + QStringLiteral(" - ")
                   + (path.isEmpty() ? ruEn(QStringLiteral("новый шаблон"), QStringLiteral("new template"))
                                     : QFileInfo(path).fileName()));
    resize(1280, 760);

    fields_ = new QTreeWidget(this);
    fields_->setHeaderLabel(ruEn(QStringLiteral("Наборы данных и поля"), QStringLiteral("Datasets and fields")));
    fields_->setToolTip(
        ruEn(QStringLiteral("Двойной щелчок вставляет тег"), QStringLiteral("Double click inserts the tag")));
    connect(fields_, &QTreeWidget::itemDoubleClicked, this, &ReportEditor::insertTag);
    buildFieldList();

    source_ = new QPlainTextEdit(this);
    source_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    source_->setLineWrapMode(QPlainTextEdit::NoWrap);
    source_->setPlainText(text);

    problems_ = new QLabel(this);
    problems_->setWordWrap(true);
    problems_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    problems_->setMinimumHeight(40);
    problems_->setAlignment(Qt::AlignTop | Qt::AlignLeft);

    preview_ = new QTextBrowser(this);
    preview_->setOpenLinks(false);

    auto *middle = new QWidget(this);
    auto *middleLayout = new QVBoxLayout(middle);
    middleLayout->setContentsMargins(0, 0, 0, 0);
    middleLayout->addWidget(source_, 1);
    middleLayout->addWidget(problems_);

    auto *splitter = new QSplitter(this);
    splitter->addWidget(fields_);
    splitter->addWidget(middle);
    splitter->addWidget(preview_);
    // Starting widths of the field list, the source column and the preview, in pixels.
    splitter->setSizes({250, 560, 470});

    auto *buttons = new QDialogButtonBox(this);
    QPushButton *saveButton =
        buttons->addButton(ruEn(QStringLiteral("Сохранить"), QStringLiteral("Save")), QDialogButtonBox::AcceptRole);
    QPushButton *saveAsButton = buttons->addButton(
        ruEn(QStringLiteral("Сохранить как..."), QStringLiteral("Save as...")), QDialogButtonBox::ActionRole);
    QPushButton *closeButton = buttons->addButton(QDialogButtonBox::Close);
    closeButton->setText(ruEn(QStringLiteral("Закрыть"), QStringLiteral("Close")));
    // The dialog stays open after a save; only Close ends it.
    disconnect(buttons, nullptr, this, nullptr);
    // The clicked(bool) argument is dropped, since save and saveAs take none.
    connect(saveButton, &QPushButton::clicked, this, &ReportEditor::save);
    connect(saveAsButton, &QPushButton::clicked, this, &ReportEditor::saveAs);
    connect(closeButton, &QPushButton::clicked, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(splitter, 1);
    layout->addWidget(buttons);

    previewTimer_ = new QTimer(this);
    previewTimer_->setSingleShot(true);
    previewTimer_->setInterval(400);
    connect(previewTimer_, &QTimer::timeout, this, &ReportEditor::updatePreview);
    // Every text change restarts the 400 ms single-shot timer, so the preview is rebuilt only
    // after typing pauses that long.
    connect(source_, &QPlainTextEdit::textChanged, previewTimer_, qOverload<>(&QTimer::start));
    // Builds the first preview at once instead of waiting for an edit.
    updatePreview();
}

void ReportEditor::buildFieldList()
{
    auto addItem = [](QTreeWidgetItem *parent, const QString &text, const QString &tag) {
        auto *item = new QTreeWidgetItem(parent, QStringList{text});
        item->setData(0, kTagRole, tag);
        return item;
    };
    // The date tag stands alone at the top, outside every dataset section.
    auto *date = new QTreeWidgetItem(fields_, QStringList{ReportDatasets::kDate});
    date->setData(0, kTagRole, QStringLiteral("{{%1}}").arg(ReportDatasets::kDate));
    QTreeWidgetItem *parent = nullptr;
    for (const ReportDataset &set : datasets_) {
        // The section tag opens and closes the dataset, with an empty line between them for the
        // section's content.
        const QString section = QStringLiteral("{{#%1}}\n\n{{/%1}}").arg(set.name);
        // Each dataset nests under the one before it. The first is a top-level item, and every
        // later one is a child of the previous dataset.
        QTreeWidgetItem *item = parent ? addItem(parent, set.name, section) : new QTreeWidgetItem(fields_, {set.name});
        item->setData(0, kTagRole, section);
        QFont bold = item->font(0);
        bold.setBold(true);
        item->setFont(0, bold);
        // Every dataset offers the kLine and kFirst keys ahead of its own fields.
        for (const QString &key : {ReportDatasets::kLine, ReportDatasets::kFirst})
            addItem(item, key, QStringLiteral("{{%1}}").arg(key));
        for (const ReportField &field : set.fields)
            addItem(item, field.alias, QStringLiteral("{{%1}}").arg(field.alias));
        if (!set.pictureAlias.isEmpty())
            addItem(item, set.pictureAlias,
                    QStringLiteral("<img src=\"{{%1}}\" width=\"230\" height=\"238\">").arg(set.pictureAlias));
        parent = item;
    }
    fields_->expandAll();
}

void ReportEditor::insertTag(QTreeWidgetItem *item)
{
    // The tag is inserted at the text cursor, and focus returns to the source so typing can go on.
    source_->insertPlainText(item->data(0, kTagRole).toString());
    source_->setFocus();
}

void ReportEditor::updatePreview()
{
    // Stopping the timer lets a direct call also cancel a pending timed refresh.
    previewTimer_->stop();
    const ReportTemplate parsed(source_->toPlainText());
    QStringList problems;
    if (!parsed.isValid())
        problems << parsed.error();
    else
        problems = parsed.unknownTags(datasets_);
    problems_->setText(problems.isEmpty() ? ruEn(QStringLiteral("Ошибок нет."), QStringLiteral("No errors."))
                                          : problems.join(QLatin1Char('\n')));
    problems_->setStyleSheet(problems.isEmpty() ? QString() : QStringLiteral("color: #b00000"));
    if (!parsed.isValid())
        return;  // keep the last good preview
    const ReportContent sample = sampleReportContent(kind_, english_, QDate::currentDate());
    auto document = std::make_unique<ReportDocument>(
        parsed.render(sample.root), std::make_shared<const std::vector<QVariantMap>>(sample.pictureRows), picture_,
        true, nullptr);
    // The new document is shown before document_ drops the old one, so the browser never points at
    // a deleted document. It has no parent, so document_ owns it.
    preview_->setDocument(document.get());
    document_ = std::move(document);
}

bool ReportEditor::writeTo(const QString &path)
{
    QSaveFile file(path);
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // save leaves the old file whole. On failure, path_ and the title stay as they were.
    if (!file.open(QIODevice::WriteOnly) || file.write(source_->toPlainText().toUtf8()) < 0 || !file.commit()) {
        showMessage(
            ruEn(QStringLiteral("Не удалось сохранить шаблон %1"), QStringLiteral("Cannot save the template %1"))
                .arg(QDir::toNativeSeparators(path)),
            msg(Msg::ErrorCaption), PromptIcon::Error);
        return false;
    }
    path_ = path;
    savedName_ = QFileInfo(path).fileName();
    setWindowTitle(ruEn(QStringLiteral("Дизайнер отчетов"), QStringLiteral("Report designer")) + QStringLiteral(" - ")
                   + savedName_);
    return true;
}

bool ReportEditor::save()
{
    // With no path, that is for a new template, Save behaves as Save As.
    return path_.isEmpty() ? saveAs() : writeTo(path_);
}

// Templates live in the language's folder, so only the name is taken from the answer.
bool ReportEditor::saveAs()
{
    // The folder is created first so the file dialog can open in it.
    QDir().mkpath(folder_);
    const auto answer =
        prompts().saveFile({.caption = ruEn(QStringLiteral("Сохранить шаблон"), QStringLiteral("Save the template")),
                            .directory = folder_,
                            .filters = {QStringLiteral("HTML (*.html)")},
                            .defaultSuffix = QStringLiteral("html")});
    if (!answer || answer->path.isEmpty())
        return false;
    QString name = QFileInfo(answer->path).fileName();
    // The suffix check ignores case, so a name ending in .HTML keeps its name.
    if (!name.endsWith(QLatin1String(".html"), Qt::CaseInsensitive))
        name += QStringLiteral(".html");
    // The dialog asked (if at all) about its own answer, not about the file in the folder.
    const std::optional<QString> target = confirmSaveTarget(answer->path, QDir(folder_).filePath(name));
    // An empty target abandons the save and returns false without writing.
    return target && writeTo(*target);
}
