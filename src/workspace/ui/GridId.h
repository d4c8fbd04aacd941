#pragma once
// The grids of the main window. Their object names ("DBGridTtip" ...) stay what the
// settings, the language file and the tests know them by.
#include <QString>

enum class GridId {
    BufferMeters,    // DBGridTTipSinch
    BufferResults,   // DBGridTSinhroResult
    BufferDays,      // DBGridDataProfileSinch
    BufferSlices,    // DBGridEh2
    External,        // DBGridSQL
    Types,           // DBGridTtip
    Meters,          // DBGridTIdent
    ArchiveResults,  // DBGridTResult
    ArchiveDays,     // DBGridDataProfile
    ArchiveSlices,   // DBGridProfile
    DetailUpper,     // DBGridDop1
    DetailLower,     // DBGridDop
    Count
};

QString gridName(GridId id);
// GridId::Count for an unknown name.
GridId gridIdOf(const QString &name);

// What the external-data grid shows; the values are the ones stored and compared.
enum class ExtDataState { Table = 0, QueryResult = 1, Empty = 2 };
