// The cells verbs: the battery records listed with the window's filters, one battery's history,
// a capacity file imported (all rows or none), state, location and notes set on several IDs, and
// the list or a history exported to CellsN.xlsx / .csv. Readers open the log for reading only;
// the import and set open it as the window does and grade by the sessions' profiles. With a
// server, list, show and export read every bench's records from it (a bench column last); the
// import and set write to the bench's own log, which forwards them.
#include <sys/stat.h>

#include <QDate>
#include <QDateTime>
#include <cstdio>
#include <filesystem>
#include <map>

#include "cells/capacity_file.h"
#include "cli/cli_link.h"
#include "cli/cli_server.h"
#include "cli/cli_text.h"
#include "cli/commands.h"
#include "cli/output_file.h"
#include "log/battery_records.h"
#include "log/sqlite_log.h"
#include "maintenance/battery_round_takes.h"
#include "records/battery_tables.h"
#include "records/capacity_import.h"
#include "records/mapping_store.h"
#include "records/profile_grader.h"
#include "table/log_tables.h"

namespace varnodek::cli {

namespace {

// The list is read a page at a time.
constexpr int kPageRows = 5000;

// The words `--sort` accepts, each with the log column it sorts by. sortOf looks a word up here
// exactly as typed and refuses one that is not a key. Its message spells the words out by hand, so
// a key added here must be added there too.
const std::map<std::string, log::BatteryColumn> kSortColumns = {
    {"id", log::BatteryColumn::kCellId},
    {"model", log::BatteryColumn::kModel},
    {"r", log::BatteryColumn::kResistance},
    {"v", log::BatteryColumn::kVoltage},
    {"t", log::BatteryColumn::kTemperature},
    {"capacity", log::BatteryColumn::kCapacity},
    {"self-discharge", log::BatteryColumn::kSelfDischarge},
    {"grade", log::BatteryColumn::kGrade},
    {"state", log::BatteryColumn::kState},
    {"location", log::BatteryColumn::kLocation},
    {"pack", log::BatteryColumn::kPack},
    {"measured", log::BatteryColumn::kLastMeasured},
};

// Columns 1.. of a table, tab-separated.
void printTable(const TextTable& t) {
  const int columns = t.columnCount();
  // No header line is printed, so a table without rows prints nothing at all.
  for (int row = 0; row < t.rowCount(); ++row) {
    std::string line;
    for (int c = 1; c < columns; ++c) {
      if (c > 1) line += '\t';
      line += field(t.cell(c, row));
    }
    std::printf("%s\n", line.c_str());
  }
}

// Local midnight of a yyyy-MM-dd date, moved on by whole calendar days. The days are added to the
// date and not as 24 hours to the time, so the result is still midnight when a clock change makes
// a day 23 or 25 hours long.
log::TimeMs dayStartMs(const std::string& date, int addDays) {
  return QDateTime(QDate::fromString(QString::fromStdString(date), QStringLiteral("yyyy-MM-dd")).addDays(addDays),
                   QTime(0, 0))
      .toMSecsSinceEpoch();
}

// Turns the options into the log's filter. An unknown state is the one thing refused here: it is
// reported at once and nullopt returned, which the caller turns into the usage exit code. The
// model, grades and number limits are passed on as given.
std::optional<log::BatteryFilter> filterOf(const CliOptions& o) {
  log::BatteryFilter f;
  f.idText = o.text;
  f.model = o.model;
  f.grades = o.grades;
  for (const std::string& s : o.states) {
    const auto state = records::stateFromText(s);
    if (!state) {
      complain("--state: '" + s +
               "' is not one of incoming, tested, in-stock, in-pack, scrapped (see varnodek-cli --help)");
      return std::nullopt;
    }
    f.states.push_back(*state);
  }
  if (!o.from.empty()) f.measuredFromMs = dayStartMs(o.from, 0);
  // The upper limit is the start of the following day, so that the whole of the named day lies
  // before it: `--to 2026-12-31` gives midnight of 2027-01-01.
  if (!o.to.empty()) f.measuredToMs = dayStartMs(o.to, 1);
  f.minResistanceMilliohm = o.minR;
  f.maxResistanceMilliohm = o.maxR;
  f.minCapacityMilliampHour = o.minCapacity;
  f.maxCapacityMilliampHour = o.maxCapacity;
  return f;
}

// What a verb gets from opening the records. `records` is borrowed, either from the log held in
// `opened` or from the server's store, so it must not be used after its holder is gone. Test
// `exit` first, then `missing` or a null `records`.
struct OpenRecords {
  log::OpenedLog opened;
  log::BatteryRecords* records = nullptr;
  bool missing = false;  // no log yet (or one without battery records): nothing to read
  int exit = kExitOk;
};

OpenRecords openRecords(const CliOptions& o, bool write) {
  OpenRecords out;
  CliLog opened = openCliLog(o, write);
  out.opened = std::move(opened.opened);
  out.missing = opened.missing;
  out.exit = opened.exit;
  // A missing log is not an error here, and `exit` stays kExitOk. List and show treat it as a log
  // without batteries, while import and set test `records` for null and refuse.
  if (out.exit != kExitOk || out.missing) return out;
  out.records = out.opened.log->batteryRecords();
  if (out.records == nullptr) {
    out.missing = true;  // an older program's log, read as it is
    return out;
  }
  // The grader is attached before the caller gets the records, so that no import or edit is
  // written without it. If that fails, `records` is cleared along with the error code.
  if (write) {
    if (const auto graded = records::attachGrader(*out.opened.log); !graded.ok()) {
      out.exit = logFailed(*graded.error);
      out.records = nullptr;
    }
  }
  return out;
}

// For the verbs that only read: the server's records when it is used, else the bench's log.
OpenRecords readRecords(const CliOptions& o, const ServerReading& server) {
  // With a server the records belong to its store and `opened` stays empty, so the caller must
  // keep `server` alive for as long as it uses the result.
  if (server.store() == nullptr) return openRecords(o, false);
  OpenRecords out;
  out.records = server.store()->batteryRecords();
  out.missing = out.records == nullptr;
  return out;
}

// Every battery the filter takes, in the sort's order (at most limit).
log::LogResult<std::vector<log::BatterySummary>> listOf(log::BatteryRecords& records, const log::BatteryFilter& f,
                                                        const log::BatterySort& sort, std::optional<long long> limit) {
  log::LogResult<std::vector<log::BatterySummary>> out;
  // Pages are read until one comes back short or the limit is reached. With 12000 rows and no
  // limit the pages hold 5000, 5000 and 2000, and the short one ends the loop. Exactly 10000 rows
  // cost a third, empty page.
  for (std::int64_t offset = 0;;) {
    int want = kPageRows;
    // The smaller number is picked as long long before the cast, so a huge limit cannot overflow
    // the int. With a limit of 7000 the second page asks for 2000 rows.
    if (limit) want = static_cast<int>(std::min<long long>(want, *limit - offset));
    // Reached when the limit is used up, and at once for a limit of 0, which gives an empty list
    // without a query.
    if (want <= 0) break;
    auto page = records.batteryPage(f, sort, offset, want);
    // An error on a later page drops the pages already read: the caller gets the whole list or
    // none of it.
    if (!page.ok()) return {{}, page.error};
    const auto got = static_cast<std::int64_t>(page.value.size());
    out.value.insert(out.value.end(), std::make_move_iterator(page.value.begin()),
                     std::make_move_iterator(page.value.end()));
    offset += got;
    if (got < want) break;
  }
  return out;
}

std::optional<log::BatterySort> sortOf(const CliOptions& o) {
  const auto column = kSortColumns.find(o.sort);
  if (column == kSortColumns.end()) {
    complain("--sort: '" + o.sort +
             "' is not one of id, model, r, v, t, capacity, self-discharge, grade, state, location, pack, measured");
    return std::nullopt;
  }
  return log::BatterySort{column->second, o.descending};
}

// The columns come from the table itself, so one function serves both the list and a history. The
// numbered CSV is written without using `target`.
int exported(const TextTable& table, const CliOptions& o, const OutputTarget& target) {
  if (o.numberedCsv) return writeNumberedCsv(table, records::exportedColumns(table), records::kCellsBaseName);
  return writeTable(table, records::exportedColumns(table), target, records::kCellsBaseName);
}

int runList(const CliOptions& o, bool exportIt) {
  // Both are worked out before either is tested, so a wrong state and a wrong sort word are
  // reported in the same run.
  const auto filter = filterOf(o);
  const auto sort = sortOf(o);
  if (!filter || !sort) return kExitUsage;
  const OutputTarget target = outputTarget(o.output);
  if (exportIt) {
    // The destination is tested before the log or server is opened, so an export that cannot be
    // written fails before any rows are read.
    if (const std::string problem = cannotWrite(target); !problem.empty()) {
      complain(problem);
      return kExitFile;
    }
  }
  // Declared before `open`, and so destroyed after it: `open.records` may point into this object's
  // store.
  const ServerReading server(o);
  OpenRecords open = readRecords(o, server);
  if (open.exit != kExitOk) return open.exit;
  std::vector<log::BatterySummary> rows;
  // Without a log `rows` stays empty, and the verb still goes on to print or export a table with
  // no rows.
  if (!open.missing) {
    auto list = listOf(*open.records, *filter, *sort, o.limit);
    if (!list.ok()) return logFailed(*list.error);
    rows = std::move(list.value);
  }
  const TextTable table = records::batteryListTable(rows, server.store() != nullptr);
  if (exportIt) return exported(table, o, target);
  printTable(table);
  return stdoutFinished();
}

int runShow(const CliOptions& o, bool exportIt) {
  // Needs at least one ID. Only the first is shown; further ones are not looked at.
  const std::string& id = o.cellIds.front();
  const OutputTarget target = outputTarget(o.output);
  if (exportIt) {
    if (const std::string problem = cannotWrite(target); !problem.empty()) {
      complain(problem);
      return kExitFile;
    }
  }
  const ServerReading server(o);
  OpenRecords open = readRecords(o, server);
  if (open.exit != kExitOk) return open.exit;
  // Stays empty both when there is no log and when the log does not know the ID, so the two cases
  // share one message below.
  std::optional<log::BatterySummary> battery;
  if (!open.missing) {
    auto found = open.records->battery(id);
    if (!found.ok()) return logFailed(*found.error);
    battery = std::move(found.value);
  }
  if (!battery) {
    complain("measurement log: no battery " + field(id));
    return kExitFile;
  }
  // `open.records` cannot be null here: a battery was found, which happens only when the log is
  // not missing.
  auto history = open.records->batteryHistory(id);
  if (!history.ok()) return logFailed(*history.error);
  // A block of a maintenance string: its round takes too, each with its level.
  log::MeasurementLog* source = server.store() != nullptr ? server.store() : open.opened.log.get();
  if (log::MaintenanceRounds* rounds = source != nullptr ? source->maintenanceRounds() : nullptr)
    if (const auto added = maintenance::addRoundTakes(*rounds, id, maintenance::localCalendarDay, history.value);
        !added.ok())
      return logFailed(*added.error);
  const bool withBench = server.store() != nullptr;
  // Built only after the round takes have been added to the history, so that they appear in the
  // printed and the exported table alike.
  const TextTable table = records::batteryHistoryTable(history.value, withBench);
  if (exportIt) return exported(table, o, target);
  // The battery's row of the list, then its history.
  printTable(records::batteryListTable({*battery}, withBench));
  if (!battery->notes.empty()) std::printf("notes\t%s\n", field(battery->notes).c_str());
  // An empty line parts the battery's own row and notes from its history, since neither table has
  // a header.
  std::printf("\n");
  printTable(table);
  return stdoutFinished();
}

// A column named by its header text, or by its number from 1.
cells::ColumnChoice columnOf(const std::string& text) {
  cells::ColumnChoice c;
  if (text.empty()) return c;
  // Digits alone count as a column number only up to six of them, which keeps std::stoi within
  // range. "3" becomes index 2; "0" and "1234567" are taken as header texts.
  const bool number = text.find_first_not_of("0123456789") == std::string::npos && text.size() < 7;
  if (number && std::stoi(text) >= 1) {
    c.index = static_cast<std::size_t>(std::stoi(text) - 1);
  } else {
    c.header = text;
  }
  return c;
}

// Builds the mapping in two layers: the saved one named by `--mapping`, if any, then the options
// given on the command line, which replace single fields of it. Each nullopt follows a message
// already printed, so the caller only has to return the usage code.
std::optional<cells::CapacityMapping> mappingOf(const CliOptions& o) {
  cells::CapacityMapping m;
  if (!o.mapping.empty()) {
    const records::MappingsLoaded saved = records::loadMappings(records::defaultMappingsPath());
    // A problem with the mappings file is reported but does not end the import by itself; the
    // named mapping is still looked for among those that were loaded.
    if (!saved.problem.isEmpty()) complain(saved.problem.toStdString());
    const cells::CapacityMapping* found = records::mappingNamed(saved.mappings, o.mapping);
    if (found == nullptr) {
      complain("cells import: no saved mapping '" + o.mapping + "' in " + records::defaultMappingsPath().string());
      return std::nullopt;
    }
    m = *found;
  }
  m.name = o.mapping.empty() ? o.saveMapping : o.mapping;
  // Only a column option that was given replaces the mapping's choice, so a saved mapping can be
  // used with one column changed.
  if (!o.idColumn.empty()) m.id = columnOf(o.idColumn);
  if (!o.capacityColumn.empty()) m.capacity = columnOf(o.capacityColumn);
  if (!o.dcIrColumn.empty()) m.dcResistance = columnOf(o.dcIrColumn);
  if (!o.endVoltageColumn.empty()) m.endVoltage = columnOf(o.endVoltageColumn);
  if (!o.dateColumn.empty()) m.testDate = columnOf(o.dateColumn);
  if (!o.unit.empty()) {
    const auto unit = cells::unitFromText(o.unit);
    // unitFromText also knows resistance and voltage units, so the quantity is tested as well:
    // "mV" is a known unit but is refused here.
    if (!unit || (cells::quantityOf(*unit) != cells::Quantity::Capacity &&
                  cells::quantityOf(*unit) != cells::Quantity::Energy)) {
      complain("--unit: '" + o.unit + "' is not mAh, Ah, Wh or mWh");
      return std::nullopt;
    }
    m.capacityUnit = unit;
  }
  // The number beside each word is a position in the matching array further down, with 0 for
  // detection. Words and arrays must be changed together. Several words may share a number, as
  // "gb18030" and "gbk" do.
  const struct {
    const std::string& given;
    const char* option;
    std::vector<std::pair<std::string, int>> words;
  } choices[] = {
      {o.encoding, "--encoding", {{"utf-8", 1}, {"utf8", 1}, {"gb18030", 2}, {"gbk", 2}, {"utf-16", 3}, {"detect", 0}}},
      {o.separator, "--separator", {{"comma", 1}, {",", 1}, {"semicolon", 2}, {";", 2}, {"tab", 3}, {"detect", 0}}},
      {o.header, "--header", {{"yes", 1}, {"no", 2}, {"detect", 0}}},
  };
  // -1 means the option was not given, which leaves the mapping's setting alone. It must differ
  // from 0, because an explicit "detect" replaces a saved setting.
  int picked[3] = {-1, -1, -1};
  for (int i = 0; i < 3; ++i) {
    if (choices[i].given.empty()) continue;
    std::string lower = choices[i].given;
    // The cast to unsigned char is needed because std::tolower is undefined for negative values,
    // which bytes of non-ASCII text can be where char is signed.
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::string known;
    // The loop runs on after a match, because it also collects the complete list of words for the
    // message.
    for (const auto& [word, value] : choices[i].words) {
      if (lower == word) picked[i] = value;
      known += (known.empty() ? "" : ", ") + word;
    }
    if (picked[i] < 0) {
      complain(std::string(choices[i].option) + ": '" + choices[i].given + "' is not one of " + known);
      return std::nullopt;
    }
  }
  // Traced for `--encoding GBK`: lowered to "gbk", it picks 2, which is Gb18030 in this array.
  if (picked[0] >= 0)
    m.read.encoding = std::array{cells::TextEncoding::Detect, cells::TextEncoding::Utf8, cells::TextEncoding::Gb18030,
                                 cells::TextEncoding::Utf16}[static_cast<std::size_t>(picked[0])];
  if (picked[1] >= 0)
    m.read.separator = std::array{cells::Separator::Detect, cells::Separator::Comma, cells::Separator::Semicolon,
                                  cells::Separator::Tab}[static_cast<std::size_t>(picked[1])];
  if (picked[2] >= 0)
    m.read.header = std::array{cells::HeaderRow::Detect, cells::HeaderRow::Present,
                               cells::HeaderRow::Absent}[static_cast<std::size_t>(picked[2])];
  return m;
}

// Takes the mapping by value because the name and shape are changed for saving only. The name is
// the `--save` option's even when the run started from another saved mapping, so this also copies
// a mapping under a new name.
bool saveMapping(const CliOptions& o, cells::CapacityMapping mapping, std::string_view bytes) {
  mapping.name = o.saveMapping;
  mapping.shape = cells::peekShape(bytes, mapping.read);
  const auto path = records::defaultMappingsPath();
  // The stored mappings are loaded first and written back together with the new one, since
  // saveMappings is given the whole list.
  records::MappingsLoaded all = records::loadMappings(path);
  if (!all.problem.isEmpty()) complain(all.problem.toStdString());
  records::putMapping(all.mappings, mapping);
  if (const QString why = records::saveMappings(path, all.mappings); !why.isEmpty()) {
    complain("cannot save the mapping in " + path.string() + ": " + why.toStdString());
    return false;
  }
  return true;
}

// The same bytes were imported before: nothing is added, and the rows skipped then stay so.
std::string alreadyText(const std::string& file, const log::CapacityImportRow& earlier) {
  std::string text = file + ": already imported on " + localStampText(earlier.importedMs) + " as " +
                     field(earlier.fileName) + ": nothing added";
  if (earlier.skipped > 0)
    text += " (" + std::to_string(earlier.skipped) + " rows were skipped then: their IDs had no record)";
  return text;
}

// Runs from cheap checks to the write: options, file, log, plan, messages, and only then the
// import. Each refusal before runCapacityImport leaves the battery records without any of the
// file's rows.
int runImport(const CliOptions& o) {
  const auto mapping = mappingOf(o);
  if (!mapping) return kExitUsage;
  const records::FileBytes bytes = records::readImportFile(o.file);
  if (!bytes.ok()) {
    complain("cannot read " + o.file + ": " + bytes.error);
    return kExitFile;
  }
  // A dry run opens the log for reading only, so no grader is attached either.
  OpenRecords open = openRecords(o, !o.dryRun);
  if (open.exit != kExitOk) return open.exit;
  if (open.records == nullptr) {
    complain("measurement log: it holds no battery records (an older program's log; open it once to upgrade it)");
    return kExitFile;
  }
  const std::string name = std::filesystem::path(o.file).filename().string();
  auto planned = records::planCapacityImport(*open.records, bytes.bytes, name, *mapping);
  if (!planned.ok()) return logFailed(*planned.error);
  const records::ImportPlan& plan = planned.value;
  if (!plan.importable()) {
    // Without `--verbose` only the first problem is shown, and the line after the loop gives the
    // total. The loop is also bounded by the list's size, so an empty list is not indexed.
    const auto shown = o.verbose ? plan.file.problems.size() : std::size_t{1};
    for (std::size_t i = 0; i < shown && i < plan.file.problems.size(); ++i)
      complain(o.file + ": " + field(cells::problemMessage(plan.file.problems[i])));
    complain(o.file + ": " + std::to_string(plan.verdict.problemCount) + " cells cannot be read; nothing imported");
    return kExitFile;
  }
  // An ID that occurs more than once is reported with its lines, for example "4, 9", but does not
  // stop the import at this point.
  for (const cells::RepeatedId& r : plan.file.repeats) {
    std::string lines;
    for (const int l : r.lines) lines += (lines.empty() ? "" : ", ") + std::to_string(l);
    complain(o.file + ": ID " + field(r.id) + " is on lines " + lines + (r.sameValues ? " (the same values)" : ""));
  }
  const auto rows = static_cast<long long>(records::capacityResultsOf(plan.file).size());
  complain(o.file + ": " + std::to_string(rows) + " rows, " + std::to_string(plan.knownIds) + " IDs with a record, " +
           std::to_string(plan.unknownIdCount) + " without (" +
           (o.create ? "made into records" : std::to_string(plan.unknownRows) + " rows skipped; --create makes them") +
           ")");
  if (o.verbose)
    for (const std::string& id : plan.unknownIds) complain("  without a record: " + field(id));
  // A mapping that reads the file whole is kept for the next file of its shape.
  if (!o.saveMapping.empty() && !o.dryRun && !saveMapping(o, *mapping, bytes.bytes)) return kExitFile;
  // Comes after the mapping is saved, so running an already imported file again can still store
  // its mapping. It counts as success, not as an error.
  if (plan.earlierImport) {
    complain(alreadyText(o.file, *plan.earlierImport));
    return kExitOk;
  }
  // A dry run stops here, after the same messages a real import would have printed up to this
  // point.
  if (o.dryRun) return kExitOk;
  const auto run = records::runCapacityImport(*open.records, plan, o.create, QDateTime::currentMSecsSinceEpoch());
  if (!run.ok()) return logFailed(*run.error);
  const log::ImportOutcome& done = run.value.outcome;
  // The plan found no earlier import, or the code would have returned above, yet the import itself
  // can still report one. Nothing was added then, so the counts are not printed.
  if (run.value.status == records::ImportStatus::kAlreadyImported) {
    complain(o.file + ": already imported on " + localStampText(done.earlierImportedMs) + ": nothing added");
    return kExitOk;
  }
  std::printf("imported\t%lld\ncreated\t%lld\nskipped\t%lld\n", static_cast<long long>(done.added),
              static_cast<long long>(done.created), static_cast<long long>(done.skipped));
  return stdoutFinished();
}

int runSet(const CliOptions& o) {
  log::BatteryEdit edit;
  if (o.state) {
    // stateFromText gives nothing for an unknown word. Testing that before the log is opened keeps
    // a typing mistake from touching it.
    edit.state = records::stateFromText(*o.state);
    if (!edit.state) {
      complain("--state: '" + *o.state + "' is not one of incoming, tested, in-stock, in-pack, scrapped");
      return kExitUsage;
    }
  }
  edit.location = o.location;
  edit.notes = o.notes;
  edit.model = o.setModel;
  OpenRecords open = openRecords(o, true);
  if (open.exit != kExitOk) return open.exit;
  if (open.records == nullptr) {
    complain("measurement log: it holds no battery records");
    return kExitFile;
  }
  // All IDs go in one call with one time, so the edit is made for the whole set together.
  const auto done = open.records->editBatteries(o.cellIds, edit, QDateTime::currentMSecsSinceEpoch());
  if (!done.ok()) return logFailed(*done.error);
  // A single unknown ID fails the whole command, and the message names every unknown one so that
  // they can be corrected in one go.
  if (!done.value.unknown.empty()) {
    std::string ids;
    for (const std::string& id : done.value.unknown) ids += (ids.empty() ? "" : ", ") + field(id);
    complain("measurement log: no battery " + ids + "; nothing changed");
    return kExitFile;
  }
  std::printf("batteries\t%lld\nchanges\t%lld\n", static_cast<long long>(done.value.batteries),
              static_cast<long long>(done.value.changes));
  return stdoutFinished();
}

}  // namespace

int runCells(const CliOptions& o) {
  switch (o.verb) {
    case Verb::CellsList: return runList(o, false);
    case Verb::CellsShow: return runShow(o, false);
    case Verb::CellsImport: return runImport(o);
    case Verb::CellsSet: return runSet(o);
    // An export with an ID writes that battery's history; without one it writes the filtered list.
    case Verb::CellsExport: return o.cellIds.empty() ? runList(o, true) : runShow(o, true);
    default: break;
  }
  // Reached only for a verb that is not one of the cells verbs above.
  return kExitUsage;
}

}  // namespace varnodek::cli
