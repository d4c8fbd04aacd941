#pragma once
// A rendered report cut where it starts a new page anyway, so each piece is laid out
// and painted as a document of its own: Qt's text layout walks the whole document for
// every page it paints, and a protocol of hundreds of meters would cost seconds a page.
//
//   for (const QString &piece : splitAtPageBreaks(html)) documents.emplace_back(piece);
//
// A cut is made before an element with "page-break-before: always" that stands directly
// in the body (not inside a table, list or block); the piece keeps the element without
// the break, and every piece gets the head and the body tag of the whole. HTML without a
// body tag, or with a style sheet inside the body, stays in one piece.
#include <QString>
#include <QStringList>

QStringList splitAtPageBreaks(const QString &html);
