#pragma once
// What poppler's tools read from a PDF: its page count and its text.
#include <QProcess>
#include <QString>

inline int pdfPageCount(const QString &path)
{
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {path});
    info.waitForFinished(60000);
    for (const QString &line : QString::fromUtf8(info.readAllStandardOutput()).split(QLatin1Char('\n')))
        if (line.startsWith(QLatin1String("Pages:")))
            return line.mid(6).trimmed().toInt();
    return -1;
}

// The text of pages first..last (1-based; 0 for the whole file).
inline QString pdfText(const QString &path, int first = 0, int last = 0)
{
    QStringList args{QStringLiteral("-layout")};
    if (first > 0)
        args << QStringLiteral("-f") << QString::number(first) << QStringLiteral("-l") << QString::number(last);
    QProcess text;
    text.start(QStringLiteral("pdftotext"), args << path << QStringLiteral("-"));
    text.waitForFinished(60000);
    return QString::fromUtf8(text.readAllStandardOutput());
}
