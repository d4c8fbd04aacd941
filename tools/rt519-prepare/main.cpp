// Prepares the user's work folder from the installed share/rt519 at each start: the
// language file gains the keys of the new release, and the help pages and report
// templates the user never edited follow the new release (see ShippedFiles.h). Whatever
// goes wrong is told on stderr and the files concerned are left as they were; the
// program starts regardless, so the exit status only says whether something was told.
#include "common/ShippedFiles.h"
#include "lang/LangFileMerge.h"

#include <QCoreApplication>
#include <QDir>
#include <QStringList>

#include <cstdio>
#include <exception>

namespace {

int prepare(const QString &shareDir, const QString &workDir)
{
    const QDir share(shareDir), work(workDir);
    QStringList problems;
    const LangMerge merge =
        mergeLanguageFile(work.filePath(QStringLiteral("Eng.lng")), share.filePath(QStringLiteral("Eng.lng")));
    if (!merge.problem.isEmpty())
        problems << merge.problem;
    const ShippedFiles::Outcome shipped = ShippedFiles::synchronize(
        shareDir, workDir, {QStringLiteral("help"), QStringLiteral("Report_Rus"), QStringLiteral("Report_Eng")});
    problems << shipped.problems;
    for (const QString &problem : problems)
        std::fprintf(stderr, "rt519-prepare: %s\n", qPrintable(problem));
    return problems.isEmpty() ? 0 : 1;
}

}  // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: rt519-prepare <share-dir> <work-dir>\n");
        return 2;
    }
    try {
        return prepare(args.at(1), args.at(2));
    } catch (const std::exception &e) {
        std::fprintf(stderr, "rt519-prepare: %s\n", e.what());
        return 1;
    }
}
