/*
 * Shows the program's toolkit-neutral prompts as Qt dialogs over the active window. Private
 * helpers convert icons and button sets through one pair table. runFileDialog serves both open and
 * save requests, returning the chosen path and the index of the chosen filter.
 */
#include "common/ui/QtPrompts.h"

#include <QApplication>
#include <QColorDialog>
#include <QFileDialog>
#include <QMessageBox>

namespace {

QMessageBox::Icon toQt(PromptIcon icon)
{
    switch (icon) {
        case PromptIcon::Information: return QMessageBox::Information;
        case PromptIcon::Warning: return QMessageBox::Warning;
        case PromptIcon::Error: return QMessageBox::Critical;
        case PromptIcon::Question: return QMessageBox::Question;
        case PromptIcon::None: break;
    }
    return QMessageBox::NoIcon;
}

// Both directions read this one table, so a button missing here is dropped from masks and never
// comes back from fromQt.
constexpr std::pair<PromptButton, QMessageBox::StandardButton> buttonPairs[] = {
    {PromptButton::Ok, QMessageBox::Ok},         {PromptButton::Cancel, QMessageBox::Cancel},
    {PromptButton::Yes, QMessageBox::Yes},       {PromptButton::No, QMessageBox::No},
    {PromptButton::Abort, QMessageBox::Abort},   {PromptButton::Retry, QMessageBox::Retry},
    {PromptButton::Ignore, QMessageBox::Ignore},
};

QMessageBox::StandardButtons toQt(PromptButtons buttons)
{
    QMessageBox::StandardButtons result;
    for (auto [ours, theirs] : buttonPairs)
        if (buttons & ours)
            result |= theirs;
    return result;
}

// Any code matching no pair yields Cancel.
PromptButton fromQt(int pressed)
{
    for (auto [ours, theirs] : buttonPairs)
        if (pressed == theirs)
            return ours;
    return PromptButton::Cancel;
}

QString joinFilters(const QStringList &filters)
{
    return filters.join(QStringLiteral(";;"));
}

std::optional<FileDialogAnswer> runFileDialog(const FileDialogRequest &request, QFileDialog::AcceptMode mode)
{
    QFileDialog dialog(QApplication::activeWindow(), request.caption, request.directory, joinFilters(request.filters));
    dialog.setAcceptMode(mode);
    // Open mode accepts only an existing file, while save mode accepts any name.
    dialog.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    dialog.setDefaultSuffix(request.defaultSuffix);
    // The request asks for confirmation but the Qt option asks for its absence, hence the
    // negation.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.confirmOverwrite);
    // An index outside the list, including a negative one, leaves Qt's default filter selected.
    if (request.filterIndex >= 0 && request.filterIndex < request.filters.size())
        dialog.selectNameFilter(request.filters.at(request.filterIndex));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    // indexOf gives -1 when the selected filter is not among the request's, for example when the
    // request had no filters.
    return FileDialogAnswer{dialog.selectedFiles().first(), int(request.filters.indexOf(dialog.selectedNameFilter()))};
}

}  // namespace

PromptButton QtPrompts::ask(const PromptMessage &m)
{
    QMessageBox box(toQt(m.icon), m.caption, m.text, toQt(m.buttons), QApplication::activeWindow());
    if (m.defaultButton != PromptButton::NoButton)
        box.setDefaultButton(QMessageBox::StandardButton(toQt(PromptButtons(m.defaultButton)).toInt()));
    return fromQt(box.exec());
}

std::optional<FileDialogAnswer> QtPrompts::openFile(const FileDialogRequest &request)
{
    return runFileDialog(request, QFileDialog::AcceptOpen);
}

std::optional<FileDialogAnswer> QtPrompts::saveFile(const FileDialogRequest &request)
{
    return runFileDialog(request, QFileDialog::AcceptSave);
}

std::optional<unsigned> QtPrompts::chooseColor(unsigned initial)
{
    // initial is read as ARGB; a cancelled dialog gives an invalid colour, reported as no choice.
    const QColor chosen = QColorDialog::getColor(QColor::fromRgba(initial), QApplication::activeWindow());
    if (!chosen.isValid())
        return std::nullopt;
    return chosen.rgba();
}
