#pragma once
#include <QByteArray>
#include <QString>

// Written beside the target and renamed over it, so a file is never left half written
// and a failed write leaves the old one as it was.
bool writeWhole(const QString &path, const QByteArray &bytes);
