// The shipped protocols print each result's verdict and the meter's overall one, read
// back from the PDF: archive and buffer, Russian and English.
#include "PdfText.h"
#include "ReportFixture.h"
#include "views/ReportData.h"
#include "views/ReportTemplate.h"
#include "views/ui/ReportDocument.h"
#include "views/ui/ReportPreview.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace {

// Renders a shipped protocol template against the fixture's database and reads the resulting PDF
// back as text, so each test checks the verdict words as they appear in the printed protocol.
class ReportVerdictTest : public ReportFixture {
protected:
    // One page per meter, in the order the protocol lists them.
    QStringList protocolPages(ReportKind kind, const QString &templateFile, bool english,
                              const std::vector<qint64> &meters)
    {
        // Templates are read from the source tree, so the check covers the protocols exactly as
        // shipped.
        QFile file(QDir(sourceDataDir()).filePath(templateFile));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << templateFile.toStdString();
        const ReportTemplate shipped(QString::fromUtf8(file.readAll()));
        EXPECT_TRUE(shipped.isValid()) << shipped.error().toStdString();
        ReportDataBuilder data(dm->connection(), kind, english);
        QString error;
        EXPECT_TRUE(data.select(meters, &error)) << error.toStdString();
        // Every tag the template uses must name a field of the selected datasets; on failure the
        // message lists the unknown ones, one per line.
        EXPECT_TRUE(shipped.unknownTags(data.datasets()).isEmpty())
            << shipped.unknownTags(data.datasets()).join(QLatin1Char('\n')).toStdString();
        // A fixed date keeps the protocol text independent of the day the test runs.
        const std::optional<ReportContent> content = data.build(QDate(2024, 5, 1), {}, &error);
        EXPECT_TRUE(content.has_value()) << error.toStdString();
        // Returning an empty list makes each caller's ASSERT_EQ on the page count stop the test
        // instead of touching an empty optional.
        if (!content)
            return {};
        ReportPages pages(shipped.render(content->root), content->pictureRows, {}, false);
        const QString pdf = work.file(QStringLiteral("protocol.pdf"));
        EXPECT_TRUE(saveReportPdf(pages, pdf));
        // Pages come separated by form feeds, and the text after the last one is blank; trailing
        // blank pieces are dropped so the list's size equals the page count, e.g. "A\fB\f" splits
        // into "A", "B", "" and leaves two entries.
        QStringList texts = pdfText(pdf).split(QLatin1Char('\f'));
        while (!texts.isEmpty() && texts.last().trimmed().isEmpty())
            texts.removeLast();
        return texts;
    }

    // Inserts a meter type with fixed nominal ratings and the given accuracy class and returns its
    // key; the tests expect a type of class 0 to give its meters no verdict.
    qint64 addTypeOfClass(const QString &name, const QVariant &accuracyClass)
    {
        return insert(QStringLiteral("TTip"), {{QStringLiteral("PTipCH"), name},
                                               {QStringLiteral("PUnom"), 220.0},
                                               {QStringLiteral("PInom"), 5.0},
                                               {QStringLiteral("PReductRate"), 1600.0},
                                               {QStringLiteral("PClassT"), accuracyClass}});
    }
};

// The words of a page, so that a column layout does not split what is looked for.
int count(const QString &page, const QString &word)
{
    // A match needs the start of the text or whitespace before the word, and whitespace or the end
    // after it. The trailing check is a lookahead, so a shared space still lets the next word
    // match: "Годен Годен" counts 2. Matching is case sensitive and whole-word, so "Не годен" adds
    // nothing to a count of "Годен".
    return int(page.count(QRegularExpression(QStringLiteral("(^|\\s)") + QRegularExpression::escape(word)
                                             + QStringLiteral("(?=\\s|$)"))));
}

QString overall(const QString &page, const QString &caption)
{
    // Captures the rest of the first line holding the caption and a colon, e.g. "Meter verdict:
    // Fail" gives "Fail". [^\n]* stops at the line end, so a blank verdict yields an empty string
    // rather than the next line's text; a missing caption gives an empty string too.
    const QRegularExpression line(QRegularExpression::escape(caption) + QStringLiteral(":[ \\t]*([^\\n]*)"));
    const QRegularExpressionMatch m = line.match(page);
    return m.hasMatch() ? m.captured(1).trimmed() : QString();
}

// Class 1 sets the limit. The first meter's 0.5 passes and -2.0 fails, so it shows one "Годен" and
// an overall "Не годен". The second meter's -1.0 lies exactly on the limit and is expected to
// pass. The class-0 type's meter gets no verdict at all.
TEST_F(ReportVerdictTest, ArchiveProtocolJudgesEachResultAndTheMeter)
{
    const qint64 type = addTypeOfClass(QStringLiteral("СЕ301"), 1.0);
    const qint64 unjudged = addTypeOfClass(QStringLiteral("БЕЗКЛАССА"), 0.0);
    const qint64 failing = addMeter(type, QStringLiteral("1001"));
    const qint64 passing = addMeter(type, QStringLiteral("1002"));
    const qint64 none = addMeter(unjudged, QStringLiteral("1003"));
    addResult(failing, QStringLiteral("TResult"), 0.5);
    addResult(failing, QStringLiteral("TResult"), -2.0);
    addResult(passing, QStringLiteral("TResult"), -1.0);
    addResult(none, QStringLiteral("TResult"), 0.1);
    openStore();

    const QStringList pages =
        protocolPages(ReportKind::ArchiveResults, QStringLiteral("Report_Rus/Протокол поверки (архив).html"), false,
                      {failing, passing, none});
    ASSERT_EQ(pages.size(), 3);
    const QString caption = QStringLiteral("Заключение по счетчику");
    // Types come by name: БЕЗКЛАССА first, then the two meters of СЕ301.
    EXPECT_TRUE(pages[0].contains(QLatin1String("1003")));
    EXPECT_EQ(count(pages[0], QStringLiteral("Годен")), 0);
    EXPECT_EQ(overall(pages[0], caption), QString());
    EXPECT_TRUE(pages[1].contains(QLatin1String("1001")));
    EXPECT_EQ(count(pages[1], QStringLiteral("Годен")), 1);
    EXPECT_EQ(overall(pages[1], caption), QStringLiteral("Не годен"));
    EXPECT_TRUE(pages[2].contains(QLatin1String("1002")));
    EXPECT_EQ(overall(pages[2], caption), QStringLiteral("Годен"));
    EXPECT_FALSE(pages[2].contains(QStringLiteral("Не годен")));

    // The class corrected in the archive: the next protocol judges by it.
    QString error;
    // With class 2.5, -2.0 falls inside the limit, so the same meter's overall verdict turns to
    // "Годен".
    ASSERT_TRUE(
        dm->connection().exec(QStringLiteral("UPDATE TTip SET PClassT = 2.5 WHERE PIndex = %1").arg(type), &error));
    const QStringList again = protocolPages(
        ReportKind::ArchiveResults, QStringLiteral("Report_Rus/Протокол поверки (архив).html"), false, {failing});
    ASSERT_EQ(again.size(), 1);
    EXPECT_EQ(overall(again[0], caption), QStringLiteral("Годен"));
}

// The buffer meter's type is written in lower case with a trailing space, yet it is expected to
// take class 1 from the archive type "СЕ301". There 0.9 passes and 1.4 fails, giving one "Годен"
// and an overall fail. A type with no archive match gets no verdict.
TEST_F(ReportVerdictTest, BufferProtocolsInBothLanguagesUseTheArchiveTypeOfTheSameName)
{
    addTypeOfClass(QStringLiteral("СЕ301"), 1.0);
    const qint64 judged = addBufferMeter(QStringLiteral("се301 "), QStringLiteral("2001"));
    const qint64 unknown = addBufferMeter(QStringLiteral("ДРУГОЙ"), QStringLiteral("2002"));
    addResult(judged, QStringLiteral("TSResult"), 0.9);
    addResult(judged, QStringLiteral("TSResult"), 1.4);
    addResult(unknown, QStringLiteral("TSResult"), 0.1);
    openStore();

    const QStringList russian =
        protocolPages(ReportKind::BufferResults, QStringLiteral("Report_Rus/Протокол поверки (буфер обмена).html"),
                      false, {judged, unknown});
    ASSERT_EQ(russian.size(), 2);
    // Page order is not asserted here, so the judged meter's page is found by its number.
    const int judgedPage = russian[0].contains(QLatin1String("2001")) ? 0 : 1;
    EXPECT_EQ(count(russian[judgedPage], QStringLiteral("Годен")), 1);
    EXPECT_EQ(overall(russian[judgedPage], QStringLiteral("Заключение по счетчику")), QStringLiteral("Не годен"));
    EXPECT_FALSE(russian[1 - judgedPage].contains(QStringLiteral("Годен")));

    const QStringList english =
        protocolPages(ReportKind::BufferResults, QStringLiteral("Report_Eng/Verification protocol (buffer).html"), true,
                      {judged, unknown});
    ASSERT_EQ(english.size(), 2);
    // The English run reuses the Russian page index, so both languages must list the meters in the
    // same order.
    EXPECT_EQ(count(english[judgedPage], QStringLiteral("Pass")), 1);
    EXPECT_EQ(count(english[judgedPage], QStringLiteral("Fail")), 2);  // the result and the meter
    EXPECT_EQ(overall(english[judgedPage], QStringLiteral("Meter verdict")), QStringLiteral("Fail"));
    EXPECT_FALSE(english[1 - judgedPage].contains(QLatin1String("Pass")));
    EXPECT_EQ(overall(english[1 - judgedPage], QStringLiteral("Meter verdict")), QString());
}

TEST_F(ReportVerdictTest, EnglishArchiveProtocolSaysPassAndFail)
{
    // Class 0.5 lets 0.5 pass at the limit and makes 0.51 fail, so "Fail" appears twice: once for
    // the result and once as the meter verdict.
    const qint64 type = addTypeOfClass(QStringLiteral("CE301"), 0.5);
    const qint64 meter = addMeter(type, QStringLiteral("3001"));
    addResult(meter, QStringLiteral("TResult"), 0.5);
    addResult(meter, QStringLiteral("TResult"), 0.51);
    openStore();
    const QStringList pages = protocolPages(
        ReportKind::ArchiveResults, QStringLiteral("Report_Eng/Verification protocol (archive).html"), true, {meter});
    ASSERT_EQ(pages.size(), 1);
    EXPECT_EQ(count(pages[0], QStringLiteral("Pass")), 1);
    EXPECT_EQ(count(pages[0], QStringLiteral("Fail")), 2);
    EXPECT_EQ(overall(pages[0], QStringLiteral("Meter verdict")), QStringLiteral("Fail"));
}

}  // namespace
