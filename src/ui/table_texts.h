// Texts the Qt-free layers keep in Chinese, in the language shown: the history table's and
// the readings table's header rows, and the box for a workbook that cannot be written.
#pragma once

#include <QString>
#include <array>
#include <string>

#include "export/file_publish.h"
#include "table/history_cells.h"
#include "table/log_tables.h"

namespace varnodek {

// UTF-8, for the cell stores (so an export carries the header the operator sees).
std::array<std::string, kGridColumns> historyHeaderTexts();
ReadingHeader readingHeaderTexts();

// exportFailureText's lines, the first in the language shown.
QString exportFailureMessage(const ExportResult& result);
// For a saved workbook whose longest texts were cut to fit a cell, what the operator is told
// after the path; empty when every cell holds its whole text.
QString shortenedCellsNote(const ExportResult& result);

}  // namespace varnodek
