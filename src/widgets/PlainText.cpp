/*
 * Labels are switched to plain-text format, and tooltips that Qt would read as rich text are
 * HTML-escaped inside a whitespace-preserving paragraph.
 */
#include "widgets/PlainText.h"

#include <QLabel>
#include <QTextDocument>

void setPlainText(QLabel *label, const QString &text)
{
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
}

QString plainToolTip(const QString &text)
{
    if (!Qt::mightBeRichText(text))
        return text;
    return QStringLiteral("<p style='white-space:pre'>") + text.toHtmlEscaped() + QStringLiteral("</p>");
}
