// Where a command's table goes (-o FILE.xlsx, FILE.csv, - or the numbered DataN.xlsx) and
// the export layer's save for each; failures are one line on stderr and exit code 4.
#pragma once

#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "export/cell_source.h"
#include "export/workbook_export.h"

namespace varnodek::cli {

struct OutputTarget {
  enum class Kind { Numbered, Workbook, Csv, Stdout };
  Kind kind = Kind::Numbered;
  std::filesystem::path path;  // Workbook, Csv
};

OutputTarget outputTarget(const std::string& option);

// Why the file cannot be written, checked before any work: a name that is taken, a folder
// that is missing or not writable. Empty when it looks writable (the save checks again).
std::string cannotWrite(const OutputTarget& target);

// The history table as the window saves it (columns 1..10; the workbook's rules for a
// header alone). Prints the file's path on stdout. kExitOk or kExitFile; a table whose cells
// could not all be read (the log failed under it) is said as the log's failure, and nothing
// is published (what -o - wrote before it is out already).
int writeHistoryTable(const CellSource& table, const OutputTarget& target);

// Any other table of the log: columns, in a workbook's one sheet or as CSV.
int writeTable(const CellSource& table, ColumnRange columns, const OutputTarget& target,
               std::string_view baseName = "Data");

// As the next free <baseName>N.csv in the export folder.
int writeNumberedCsv(const CellSource& table, ColumnRange columns, std::string_view baseName);

// After a command's lines on standard output: kExitOk when all of them went out, else
// kExitFile with one line saying why (a full disk, a reader that went away).
int stdoutFinished();

// Several sheets: a workbook of them all (numbered <baseName>N.xlsx without -o), or the
// first sheet alone as CSV (a .csv file, or -).
int writeSheets(std::span<const SheetSpec> sheets, std::string_view baseName, const OutputTarget& target);

}  // namespace varnodek::cli
