#pragma once
// The name a file is saved under, from the name chosen in a save dialog.
#include <QString>
#include <optional>

// The extension rule: the name stays when its last characters equal the extension,
// letter case ignored ("data.csv", "mycsv"); else "." and the extension are appended
// ("data" -> "data.csv", "data.txt" -> "data.txt.csv").
QString withExtension(const QString &path, const QString &extension);

// withExtension(); when that changed the name and such a file exists, asks (through
// prompts()) before it is replaced, as the dialog only asked about the name it saw.
// Empty: the user said no.
std::optional<QString> confirmSavePath(const QString &chosen, const QString &extension);

// The rule of a save dialog's default suffix: "." and the suffix are appended to a name
// without one ("chart" -> "chart.bmp", "chart.old" stays). When that changed the name and
// such a file exists, asks as confirmSavePath() does. Empty: the user said no.
std::optional<QString> confirmDefaultSuffix(const QString &chosen, const QString &suffix);

// For a file written elsewhere than the dialog's answer (another folder, another name):
// asks before an existing `target` is replaced. Empty: the user said no.
std::optional<QString> confirmSaveTarget(const QString &chosen, const QString &target);
