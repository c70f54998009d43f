// The import pipeline: file bytes -> cells::readCapacityFile with the mapping -> the store's
// importCapacities. The plan reads everything before the operator chooses; the run refuses a
// file with any problem, so a bad row never leaves half a file in the log.
#include "records/capacity_import.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unordered_map>

namespace varnodek::records {

// Takes a capacity file from disk to the battery records in three steps that the caller runs in
// order. readImportFile gets the bytes, planCapacityImport parses, hashes and counts them without
// storing anything, and runCapacityImport hands the plan's rows to the store. The plan carries all
// that the run needs, so the file is not read again and what was previewed is what is imported.
FileBytes readImportFile(const std::filesystem::path& path, std::size_t limit) {
  FileBytes out;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) {
    out.error = std::strerror(errno);
    return out;
  }
  constexpr std::size_t kChunk = 1 << 16;
  for (;;) {
    // With a limit of 100, a file of 100 bytes ends in a short read and passes. One of 101 fills
    // the buffer, leaves room 0 on the next turn and is marked too large.
    const std::size_t room = limit + 1 - out.bytes.size();
    if (room == 0) {
      out.tooLarge = true;
      break;
    }
    const std::size_t want = std::min(kChunk, room);
    const std::size_t at = out.bytes.size();
    // Grown for the read, then trimmed to what arrived, so no padding bytes get into the hash or
    // the parser.
    out.bytes.resize(at + want);
    const std::size_t got = std::fread(out.bytes.data() + at, 1, want, f);
    out.bytes.resize(at + got);
    if (got < want) {
      // A short read is either the end of the file or a failure, and ferror tells which. EIO
      // stands in when errno is 0, so that a failure has a reason in its text.
      if (std::ferror(f) != 0) out.error = std::strerror(errno != 0 ? errno : EIO);
      break;
    }
  }
  std::fclose(f);
  // After a failed read the part already held is dropped, so it can't pass for a whole file.
  if (!out.error.empty()) out.bytes.clear();
  return out;
}

std::string fileHash(std::string_view bytes) {
  const QByteArray digest = QCryptographicHash::hash(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())),
                                                     QCryptographicHash::Sha256);
  return digest.toHex().toStdString();
}

std::vector<log::CapacityResult> capacityResultsOf(const cells::CapacityFile& file) {
  std::vector<log::CapacityResult> out;
  out.reserve(file.rows.size());
  for (const cells::CapacityRow& row : file.rows) {
    if (!row.readable) continue;
    log::CapacityResult r;
    r.cellId = row.id;
    r.line = row.line;
    r.capacityMilliampHour = row.capacityMilliampHour;
    r.energyWattHour = row.energyWattHour;
    r.dcResistanceMilliohm = row.dcResistanceMilliohm;
    r.endVoltageVolt = row.endVoltageVolt;
    r.testedMs = row.testedAtMs;
    out.push_back(std::move(r));
  }
  return out;
}

log::LogResult<ImportPlan> planCapacityImport(log::BatteryRecords& records, std::string_view bytes,
                                              std::string fileName, const cells::CapacityMapping& mapping,
                                              const cells::TypingOptions& typing) {
  log::LogResult<ImportPlan> out;
  ImportPlan& plan = out.value;
  plan.fileName = std::move(fileName);
  plan.hash = fileHash(bytes);
  plan.bytes = static_cast<std::int64_t>(bytes.size());
  plan.mapping = mapping;
  plan.file = cells::readCapacityFile(bytes, mapping, {}, typing);
  plan.verdict = plan.file.verdict();

  const std::size_t shown = std::min(kPreviewRows, plan.file.rows.size());
  plan.preview.assign(plan.file.rows.begin(), plan.file.rows.begin() + static_cast<std::ptrdiff_t>(shown));
  const int lastLine = shown > 0 ? plan.preview.back().line : 0;
  for (const cells::ReadProblem& p : plan.file.problems) {
    if (p.line == 0 || p.line <= lastLine) plan.previewProblems.push_back(p);
  }

  // Distinct IDs in file order, with the rows of each.
  std::vector<std::string> ids;
  std::unordered_map<std::string, std::int64_t> rowsOf;
  for (const cells::CapacityRow& row : plan.file.rows) {
    if (!row.readable || row.id.empty()) continue;
    // The old count is 0 only at the first sight of an ID. Rows A, B, A give the IDs A, B and the
    // counts 2, 1; if A is unknown, that is one unknown ID but two unknown rows.
    if (rowsOf[row.id]++ == 0) ids.push_back(row.id);
  }
  if (!ids.empty()) {
    auto known = records.knownIds(ids);
    if (!known.ok()) return {std::move(plan), known.error};
    plan.knownIds = known.value.known;
    plan.unknownIdCount = static_cast<std::int64_t>(known.value.unknown.size());
    for (const std::string& id : known.value.unknown) plan.unknownRows += rowsOf[id];
    // Cut only after the count and the row sum above have used the full list. The min keeps resize
    // from padding a short list with empty IDs.
    known.value.unknown.resize(std::min(known.value.unknown.size(), kKeptUnknownIds));
    plan.unknownIds = std::move(known.value.unknown);
  }
  // Looked up by the bytes' hash alone, so the same file under another name or mapping is still
  // found.
  auto earlier = records.capacityImportByHash(plan.hash);
  if (!earlier.ok()) return {std::move(plan), earlier.error};
  plan.earlierImport = std::move(earlier.value);
  return out;
}

log::LogResult<ImportRun> runCapacityImport(log::BatteryRecords& records, const ImportPlan& plan, bool createUnknown,
                                            log::TimeMs nowMs) {
  log::LogResult<ImportRun> out;
  // ImportRun starts as kUnreadable, so the untouched result already tells the caller why nothing
  // was imported; it is not a log error.
  if (!plan.importable()) return out;  // kUnreadable
  log::CapacityImport file;
  file.importedMs = nowMs;
  file.fileName = plan.fileName;
  file.fileHash = plan.hash;
  file.fileBytes = plan.bytes;
  file.mappingName = plan.mapping.name;
  file.createUnknown = createUnknown;
  file.rows = capacityResultsOf(plan.file);
  auto done = records.importCapacities(file);
  if (!done.ok()) return {{}, done.error};
  out.value.outcome = done.value;
  out.value.status = done.value.alreadyImported ? ImportStatus::kAlreadyImported : ImportStatus::kImported;
  return out;
}

}  // namespace varnodek::records
