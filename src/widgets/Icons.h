#pragma once
// The toolbar pictures, drawn at run time so they stay crisp at any size, and the
// program's icon.
#include <QIcon>

enum class ToolIcon {
    SaveAs,
    Preview,
    Print,
    Query,
    Clear,
    CopyToArchive,
    Chart,
    OpenTable,
    SaveTable,
    FieldLayout,
    First,
    Prior,
    Next,
    Last,
    Delete,
    Insert,
    Post,
    Cancel,
};

QIcon toolIcon(ToolIcon kind);

// The program's own icon, that of the desktop menu. main() makes it the application's,
// and a window that stands on its own (no parent to take it from) sets it itself, so
// it has it also where main() did not run.
QIcon programIcon();
