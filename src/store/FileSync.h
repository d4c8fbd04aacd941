#pragma once
// What the store needs to replace or copy a file whole: a path std::filesystem takes
// as the system spells it, and a flush that puts a file or a folder entry on disk.
#include <QString>
#include <filesystem>

std::filesystem::path nativePath(const QString &path);

// A copy must be on disk before it replaces or stands in for the original; a folder
// is flushed so that a rename in it survives a power cut.
bool syncToDisk(const QString &path, bool isFolder);
