/*
 * Feeds raw bytes to the BIFF record walker, the globals reader and the cell reader, and aborts if
 * their output breaks its rules. The rules are that records advance and stay inside the stream,
 * every name points at an existing sheet, and cells are strictly ordered with text indices in
 * range. Cells are read for the first four sheets only.
 */
#include "external/BiffCells.h"
#include "external/BiffRecords.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayView stream(reinterpret_cast<const char *>(data), qsizetype(size));
    biff::Walk walk(stream);
    biff::Record r;
    // Starting at −1 lets a first record at offset 0 pass the forward check.
    qsizetype last = -1;
    while (walk.next(r)) {
        // Each record takes its 4 header bytes plus its data.
        if (r.offset <= last || r.offset + 4 + r.data.size() > stream.size())
            std::abort();  // records must move forward and stay inside the stream
        last = r.offset;
    }
    const biff::Globals g = biff::readGlobals(stream);
    for (const biff::Name &n : g.names)
        if (n.sheet >= g.sheets.size())
            std::abort();
    // Cells: sorted, one per position, every text index inside the texts.
    for (const biff::Sheet &sheet : g.sheets.mid(0, 4)) {
        const biff::SheetCells cells = biff::readSheetCells(stream, g, sheet.position);
        for (size_t i = 0; i < cells.cells.size(); ++i) {
            const biff::Cell &c = cells.cells[i];
            // Comparing (row, col) pairs with >= rejects both out-of-order cells and a second cell
            // at the same position.
            if (i > 0 && std::pair(cells.cells[i - 1].row, cells.cells[i - 1].col) >= std::pair(c.row, c.col))
                std::abort();
            if (c.type == biff::CellType::Text && (c.text < 0 || c.text >= cells.texts.size()))
                std::abort();
            // Cells of other types have their number turned into text under the workbook's 1904
            // flag; the result is discarded.
            if (c.type != biff::CellType::Text && c.type != biff::CellType::Number && c.type != biff::CellType::Boolean)
                (void)biff::serialText(c.type, c.number, g.date1904);
        }
    }
    return 0;
}
