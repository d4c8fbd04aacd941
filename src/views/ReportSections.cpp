#include "views/ReportSections.h"

#include <QRegularExpression>
#include <QSet>

#include <vector>

namespace {

// A tag with its name and attributes, matched where a '<' stands; no '<' inside.
const QRegularExpression &tagPattern()
{
    static const QRegularExpression pattern(
        QStringLiteral(R"(<(/?)([A-Za-z][A-Za-z0-9]*)((?:[^<>"']|"[^<"]*"|'[^<']*')*)>)"));
    return pattern;
}

const QRegularExpression &breakPattern()
{
    static const QRegularExpression pattern(QStringLiteral(R"(page-break-before\s*:\s*always\s*;?)"),
                                            QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

// Elements a cut must not fall into.
bool isContainer(const QString &tag)
{
    static const QSet<QString> containers{
        QStringLiteral("table"), QStringLiteral("ul"),         QStringLiteral("ol"),  QStringLiteral("dl"),
        QStringLiteral("div"),   QStringLiteral("blockquote"), QStringLiteral("pre"), QStringLiteral("center"),
        QStringLiteral("thead"), QStringLiteral("tbody")};
    return containers.contains(tag.toLower());
}

struct Cut {
    qsizetype at = 0;      // where the breaking element starts
    qsizetype tagEnd = 0;  // just after its start tag
};

std::vector<Cut> cutsIn(const QString &html, qsizetype from, qsizetype to)
{
    std::vector<Cut> cuts;
    int depth = 0;
    qsizetype at = from;
    while (at < to) {
        const qsizetype open = html.indexOf(QLatin1Char('<'), at);
        if (open < 0 || open >= to)
            break;
        if (QStringView(html).mid(open, 4) == QLatin1String("<!--")) {
            const qsizetype end = html.indexOf(QLatin1String("-->"), open + 4);
            if (end < 0)
                break;  // the rest is a comment
            at = end + 3;
            continue;
        }
        // A tag ends before the next '<'; matching only that stretch keeps each match
        // (and the regular expression's check of its subject) short.
        qsizetype next = html.indexOf(QLatin1Char('<'), open + 1);
        if (next < 0 || next > to)
            next = to;
        const QStringView stretch = QStringView(html).mid(open, next - open);
        const QRegularExpressionMatch m = tagPattern().match(stretch, 0, QRegularExpression::NormalMatch,
                                                             QRegularExpression::AnchorAtOffsetMatchOption);
        if (!m.hasMatch()) {
            at = next;
            continue;
        }
        at = open + m.capturedEnd();
        const bool closing = m.capturedLength(1) > 0;
        const QString attributes = m.captured(3);
        if (!closing && depth == 0 && attributes.contains(breakPattern()))
            cuts.push_back({open, at});
        if (isContainer(m.captured(2)) && !attributes.endsWith(QLatin1Char('/')))
            depth = closing ? std::max(0, depth - 1) : depth + 1;
    }
    return cuts;
}

}  // namespace

QStringList splitAtPageBreaks(const QString &html)
{
    static const QRegularExpression bodyTag(QStringLiteral(R"(<body\b[^>]*>)"),
                                            QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch body = bodyTag.match(html);
    if (!body.hasMatch())
        return {html};
    const qsizetype bodyStart = body.capturedEnd();
    qsizetype bodyEnd = html.lastIndexOf(QLatin1String("</body"), -1, Qt::CaseInsensitive);
    if (bodyEnd < bodyStart)
        bodyEnd = html.size();
    // A style sheet in the body would reach only the piece it stands in.
    if (html.indexOf(QLatin1String("<style"), bodyStart, Qt::CaseInsensitive) >= 0)
        return {html};

    const std::vector<Cut> cuts = cutsIn(html, bodyStart, bodyEnd);
    if (cuts.empty())
        return {html};
    const QString head = html.left(bodyStart);
    const QString tail = html.mid(bodyEnd);
    // Each piece repeats the head: a huge head times many breaks stays in one piece.
    constexpr qsizetype kMostRepeated = 16 * 1024 * 1024;
    if ((head.size() + tail.size()) * qsizetype(cuts.size()) > kMostRepeated)
        return {html};
    QStringList pieces;
    pieces.reserve(qsizetype(cuts.size()) + 1);
    pieces << head + html.mid(bodyStart, cuts.front().at - bodyStart) + tail;
    for (size_t i = 0; i < cuts.size(); ++i) {
        const qsizetype end = i + 1 < cuts.size() ? cuts[i + 1].at : bodyEnd;
        QString startTag = html.mid(cuts[i].at, cuts[i].tagEnd - cuts[i].at);
        startTag.remove(breakPattern());  // the piece starts a page by itself
        pieces << head + startTag + html.mid(cuts[i].tagEnd, end - cuts[i].tagEnd) + tail;
    }
    return pieces;
}
