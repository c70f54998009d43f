// The import of a capacity tester's CSV file into the battery records: the bytes read through a
// mapping, the preview and the counts the operator sees first, then the import in one transaction.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cells/capacity_file.h"
#include "cells/capacity_mapping.h"
#include "log/battery_records.h"

namespace varnodek::records {

// Rows a preview shows.
inline constexpr std::size_t kPreviewRows = 20;
// Unknown IDs a plan names (all are counted).
inline constexpr std::size_t kKeptUnknownIds = 1000;

// A file's bytes, or why they could not be read (the system's reason).
struct FileBytes {
  std::string bytes;
  std::string error;
  bool tooLarge = false;  // larger than the reader's limit: only that much was read
  bool ok() const { return error.empty(); }
};

// At most limit + 1 bytes, so a huge file is never held whole: one byte over is enough for the
// reader to refuse it.
FileBytes readImportFile(const std::filesystem::path& path, std::size_t limit = cells::ReadLimits{}.maxBytes);

// Lowercase hex SHA-256 of the bytes: the key that makes a second import of a file add nothing.
std::string fileHash(std::string_view bytes);

// What the operator decides on: the file read with the mapping, its first rows with their
// problems, and how many IDs have a record, how many would be made or skipped.
struct ImportPlan {
  std::string fileName;
  std::string hash;
  std::int64_t bytes = 0;
  cells::CapacityMapping mapping;
  cells::CapacityFile file;
  cells::ImportVerdict verdict;
  std::vector<cells::CapacityRow> preview;          // the first kPreviewRows rows, readable or not
  std::vector<cells::ReadProblem> previewProblems;  // the file's own, and those on the preview's rows
  // Distinct IDs of the readable rows, and the rows behind the unknown ones.
  std::int64_t knownIds = 0;
  std::int64_t unknownIdCount = 0;
  std::int64_t unknownRows = 0;
  std::vector<std::string> unknownIds;  // the first kKeptUnknownIds, in file order
  // The same bytes were imported before: a second import adds nothing.
  std::optional<log::CapacityImportRow> earlierImport;
  bool importable() const { return verdict.importable; }
};

// Reads and counts; nothing is written. The log's error when it cannot say which IDs it knows.
log::LogResult<ImportPlan> planCapacityImport(log::BatteryRecords& records, std::string_view bytes,
                                              std::string fileName, const cells::CapacityMapping& mapping,
                                              const cells::TypingOptions& typing = {});

enum class ImportStatus : std::uint8_t {
  kImported,         // outcome says what was added, made and skipped
  kAlreadyImported,  // the same file before: nothing added (outcome.earlier*)
  kUnreadable,       // a cell or the file could not be read: nothing imported (plan.verdict)
};

struct ImportRun {
  ImportStatus status = ImportStatus::kUnreadable;
  log::ImportOutcome outcome;
};

// All rows or none: a plan that is not importable imports nothing. createUnknown: IDs without a
// record are made into records (state 待测), else their rows are skipped and counted.
log::LogResult<ImportRun> runCapacityImport(log::BatteryRecords& records, const ImportPlan& plan, bool createUnknown,
                                            log::TimeMs nowMs);

// The plan's rows as the store takes them (the readable ones; a plan to import has no other).
std::vector<log::CapacityResult> capacityResultsOf(const cells::CapacityFile& file);

}  // namespace varnodek::records
