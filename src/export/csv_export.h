// The CSV export: a table's columns as RFC 4180 records in UTF-8 behind a byte-order mark,
// into a string, a descriptor, a numbered <base>N.csv or a file at a given path.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "export/cell_source.h"
#include "export/file_publish.h"

namespace varnodek {

// Spreadsheet programs read a file as UTF-8 only when it starts with this mark.
inline constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

// The mark, then one record per table row (row 0, the header, first), each ended by CR LF.
// A field is the cell's text as the table holds it, bad UTF-8 bytes replaced by U+FFFD; it
// is quoted, with its quotes doubled, when it holds a comma, a quote, CR or LF, or starts
// or ends with a space (which readers would otherwise drop). A text that starts with = + - @
// TAB or CR and is not a plain number gets an apostrophe before it, so that a spreadsheet
// program shows it instead of running it as a formula. An invalid range, or a table
// whose cells could not all be read, gives "".
std::string csvText(const CellSource& table, ColumnRange columns);

// The same bytes written to fd from its current offset; 0 or an errno value (EINVAL for
// an invalid range, EIO when the table could not read a row: what came before it has been
// written). A pipe whose reader has gone raises SIGPIPE as any write does.
int writeCsv(const CellSource& table, ColumnRange columns, int fd);

// The table as the smallest free folder/<baseName>N.csv; the folder is created with its
// parents. The file is read back and must match what was written. Never overwrites and
// never leaves a partial file; an invalid range or a base name isPlainBaseName refuses
// fails before anything is created. A table whose cells could not all be read publishes
// nothing, and its readFailure() is the reason.
ExportResult SaveTableCsv(const CellSource& table, ColumnRange columns, const std::filesystem::path& folder,
                          std::string_view baseName, const ExportFileHooks& hooks = {});

// The table as a new file at exactly `file` (see writeFileAt): an existing file there is
// refused (EEXIST) and left alone, a missing folder is refused and not created.
ExportResult SaveTableCsvToPath(const CellSource& table, ColumnRange columns, const std::filesystem::path& file,
                                const ExportFileHooks& hooks = {});

}  // namespace varnodek
