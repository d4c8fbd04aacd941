#pragma once
// Texts from the language file are shown as written: a "<b>" in the file stays "<b>"
// and never turns into markup, links or pictures.
#include <QString>

class QLabel;

void setPlainText(QLabel *label, const QString &text);
// A tooltip that Qt would take for rich text, escaped so that it shows as it reads.
QString plainToolTip(const QString &text);
