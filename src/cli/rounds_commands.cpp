// The sites, strings and rounds verbs: maintenance rounds listed and shown, sites and strings
// added. Readers open the log for reading only; the two that add open it as the window does.
#include <QDate>
#include <QDateTime>
#include <cstdio>

#include "cli/cli_text.h"
#include "cli/commands.h"
#include "cli/output_file.h"
#include "log/battery_records.h"
#include "log/maintenance_rounds.h"
#include "log/sqlite_log.h"
#include "maintenance/judged_round.h"
#include "maintenance/round_report.h"
#include "rounds/round_overview.h"
#include "rounds/rounds_text.h"
#include "table/text_table.h"

namespace varnodek::cli {

namespace {

// Keeps the log and the pointer into it together: rounds is borrowed from opened.log, so the
// struct has to stay in scope for as long as rounds is used.
struct OpenRounds {
  log::OpenedLog opened;
  log::MaintenanceRounds* rounds = nullptr;  // null with nothing to read (no log yet, an older one)
  int exit = kExitOk;
};

// Callers look at exit first, then at rounds: a null pointer beside kExitOk means nothing to read,
// which the lists answer with a heading alone. The log is moved into the result before the pointer
// is taken from it.
OpenRounds openRounds(const CliOptions& o, bool write) {
  OpenRounds out;
  CliLog opened = openCliLog(o, write);
  out.opened = std::move(opened.opened);
  out.exit = opened.exit;
  if (out.opened.log) out.rounds = out.opened.log->maintenanceRounds();
  return out;
}

// Shown in the PC's local time. A missing time, such as the end of a round without one, gives an
// empty field, so the columns after it keep their places.
std::string timeText(std::optional<log::TimeMs> ms) {
  if (!ms) return "";
  return QDateTime::fromMSecsSinceEpoch(*ms).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toStdString();
}

// A missing value prints as an empty field; a 0 would read as a measured one.
std::string number(std::optional<double> v, int decimals) { return v ? rounds::fixedText(*v, decimals) : ""; }

const char* stateText(log::RoundState s) {
  switch (s) {
    case log::RoundState::kRunning: return "running";
    case log::RoundState::kPaused: return "paused";
    case log::RoundState::kFinished: return "finished";
  }
  // A state outside the three listed reads as running.
  return "running";
}

// The eight fields follow the heading that runRoundsList prints. runRoundsShow uses the same line
// without a heading, so a change of order here shows in both.
void printRound(const log::RoundRow& r) {
  std::printf("%lld\t%s\t%s\t%s\t%s\t%s\t%lld\t%s\n", static_cast<long long>(r.id), field(r.siteName).c_str(),
              field(r.stringName).c_str(), timeText(r.startedMs).c_str(), timeText(r.endedMs).c_str(),
              stateText(r.state), static_cast<long long>(r.takenCount), field(r.operatorName).c_str());
}

int runSitesList(const CliOptions& o) {
  OpenRounds open = openRounds(o, false);
  if (open.exit != kExitOk) return open.exit;
  // Printed before the test for a log, so a script gets the heading and a success code even when
  // there is nothing to list.
  std::printf("site\taddress\tstrings\tnotes\n");
  if (open.rounds == nullptr) return stdoutFinished();
  const auto sites = open.rounds->sites();
  if (!sites.ok()) return logFailed(*sites.error);
  for (const auto& s : sites.value)
    std::printf("%s\t%s\t%lld\t%s\n", field(s.site.name).c_str(), field(s.site.address).c_str(),
                static_cast<long long>(s.stringCount), field(s.site.notes).c_str());
  return stdoutFinished();
}

int runStringsList(const CliOptions& o) {
  OpenRounds open = openRounds(o, false);
  if (open.exit != kExitOk) return open.exit;
  std::printf("id\tsite\tstring\tblocks\tmodel\tnominal_v\tchemistry\tinstalled\trounds\n");
  // This comes before the site name is looked up: with nothing to read, a named site gives the
  // bare heading too, not a complaint.
  if (open.rounds == nullptr) return stdoutFinished();
  // Stays 0 when no site is named, which asks for the strings without narrowing them to one site.
  log::RowId site = 0;
  if (!o.siteName.empty()) {
    const auto found = open.rounds->siteByName(o.siteName);
    if (!found.ok()) return logFailed(*found.error);
    // The lookup has two ways to fail: the read itself went wrong, tested above, or it went well
    // and found no such name, tested here.
    if (!found.value) {
      complain("measurement log: no site " + field(o.siteName));
      return kExitFile;
    }
    site = found.value->id;
  }
  const auto strings = open.rounds->strings(site);
  if (!strings.ok()) return logFailed(*strings.error);
  for (const auto& s : strings.value)
    std::printf("%lld\t%s\t%s\t%d\t%s\t%s\t%s\t%s\t%lld\n", static_cast<long long>(s.id), field(s.siteName).c_str(),
                field(s.string.name).c_str(), s.string.blockCount, field(s.string.blockModel).c_str(),
                number(s.string.nominalVoltageVolt, 2).c_str(), field(s.string.chemistry).c_str(),
                s.string.installDays ? rounds::dayText(static_cast<double>(*s.string.installDays)).c_str() : "",
                static_cast<long long>(s.roundCount));
  return stdoutFinished();
}

int runSitesAdd(const CliOptions& o) {
  OpenRounds open = openRounds(o, true);
  if (open.exit != kExitOk) return open.exit;
  // The id is wanted for its error alone; the line printed afterwards is the site's name, by which
  // the other verbs find it.
  const auto id =
      open.rounds->addSite({o.siteName, o.address, o.notes.value_or(""), QDateTime::currentMSecsSinceEpoch()});
  if (!id.ok()) return logFailed(*id.error);
  std::printf("%s\n", field(o.siteName).c_str());
  return stdoutFinished();
}

int runStringsAdd(const CliOptions& o) {
  OpenRounds open = openRounds(o, true);
  if (open.exit != kExitOk) return open.exit;
  const auto site = open.rounds->siteByName(o.siteName);
  if (!site.ok()) return logFailed(*site.error);
  // A string belongs to a site that exists already; none is made on the way, so a mistyped name
  // cannot start a new site.
  if (!site.value) {
    complain("measurement log: no site " + field(o.siteName) + " (add it with sites add)");
    return kExitFile;
  }
  log::StringRecord s;
  s.site = site.value->id;
  s.name = o.stringName;
  s.blockCount = o.blocks;
  s.blockModel = o.model;
  s.nominalVoltageVolt = o.nominal;
  s.chemistry = o.chemistry;
  // Kept as whole days since 1970-01-01, so 1970-01-31 is stored as 30. Without the option
  // installDays stays unset, and runStringsList prints an empty field for it.
  if (!o.installed.empty())
    s.installDays =
        QDate(1970, 1, 1).daysTo(QDate::fromString(QString::fromStdString(o.installed), QStringLiteral("yyyy-MM-dd")));
  s.createdMs = QDateTime::currentMSecsSinceEpoch();
  const auto id = open.rounds->addString(s);
  if (!id.ok()) return logFailed(*id.error);
  // Prints the new id and the battery ids of the first and last block, enough to show the run of
  // names. For 40 blocks these are positions 1 and 40, each built with the count of 40.
  std::printf("%lld\t%s\t%s\n", static_cast<long long>(id.value),
              field(log::blockBatteryId(o.siteName, o.stringName, 1, o.blocks)).c_str(),
              field(log::blockBatteryId(o.siteName, o.stringName, o.blocks, o.blocks)).c_str());
  return stdoutFinished();
}

// When the new block went in: now, or the start of an earlier day given.
log::TimeMs replacedAtMs(const std::string& day) {
  const QDate date = QDate::fromString(QString::fromStdString(day), QStringLiteral("yyyy-MM-dd"));
  // An empty or unreadable day counts as now. So does today's date, because the start of today
  // would lie before whatever was recorded earlier in the day.
  if (!date.isValid() || date == QDate::currentDate()) return QDateTime::currentMSecsSinceEpoch();
  return date.startOfDay().toMSecsSinceEpoch();
}

// Works in three steps: find the string and the battery now at the position, replace it, then set
// the new battery's model if one was given. The last two are separate writes to the log.
int runStringsReplace(const CliOptions& o) {
  OpenRounds open = openRounds(o, true);
  if (open.exit != kExitOk) return open.exit;
  const std::string name = field(o.siteName) + "/" + field(o.stringName);
  const auto string = open.rounds->stringByName(o.siteName, o.stringName);
  if (!string.ok()) return logFailed(*string.error);
  if (!string.value) {
    complain("measurement log: no string " + name);
    return kExitFile;
  }
  // Positions count from 1, so in a string of 40 blocks 40 is the last one accepted and 41 is
  // refused before anything is written.
  if (o.position > string.value->string.blockCount) {
    complain("measurement log: string " + name + " has no block " + std::to_string(o.position) + " (it has " +
             std::to_string(string.value->string.blockCount) + ")");
    return kExitFile;
  }
  // Read before the replacement, while the outgoing battery is still the one at this position
  // without a removal time. Read afterwards, the search would no longer find it.
  const auto blocks = open.rounds->blocks(string.value->id);
  if (!blocks.ok()) return logFailed(*blocks.error);
  // Stays empty when no battery is in place there; the printed line then has an empty second
  // field.
  std::string oldId;
  for (const auto& b : blocks.value)
    if (b.position == o.position && !b.removedMs) oldId = b.batteryId;
  // Left unset when no id was given, which leaves the naming to replaceBlock. The id it returns is
  // the one used from here on, whichever way it came about.
  std::optional<std::string> wanted;
  if (!o.newBatteryId.empty()) wanted = o.newBatteryId;
  // Taken once, so the replacement and the model edit carry the same time.
  const log::TimeMs at = replacedAtMs(o.replacedOn);
  const auto id = open.rounds->replaceBlock(string.value->id, o.position, wanted, at);
  if (!id.ok()) return logFailed(*id.error);
  // Without a model the new battery's record is left as replaceBlock made it.
  if (!o.model.empty()) {
    log::BatteryEdit edit;
    edit.model = o.model;
    const auto set = open.opened.log->batteryRecords()->editBatteries({id.value}, edit, at);
    // The replacement stands even though this step failed. It is said first, because the log's
    // failure and the exit code alone would look as if nothing had changed.
    if (!set.ok()) {
      complain("block " + std::to_string(o.position) + " of " + name + " replaced by " + field(id.value) +
               ", but its model was not set");
      return logFailed(*set.error);
    }
  }
  // Position, outgoing battery, incoming battery.
  std::printf("%d\t%s\t%s\n", o.position, field(oldId).c_str(), field(id.value).c_str());
  return stdoutFinished();
}

int runRoundsList(const CliOptions& o) {
  OpenRounds open = openRounds(o, false);
  if (open.exit != kExitOk) return open.exit;
  std::printf("id\tsite\tstring\tstarted\tended\tstate\tblocks_taken\toperator\n");
  if (open.rounds == nullptr) return stdoutFinished();
  // 0 stands for every string, and the order of printing below depends on it too. An id from the
  // log replaces it when a site was named.
  log::RowId string = 0;
  if (!o.siteName.empty()) {
    const auto found = open.rounds->stringByName(o.siteName, o.stringName);
    if (!found.ok()) return logFailed(*found.error);
    if (!found.value) {
      complain("measurement log: no string " + field(o.siteName) + "/" + field(o.stringName));
      return kExitFile;
    }
    string = found.value->id;
  }
  const auto list = open.rounds->rounds(string);
  if (!list.ok()) return logFailed(*list.error);
  // One string's rounds come oldest first; newest first here as for every string.
  for (auto it = list.value.rbegin(); string != 0 && it != list.value.rend(); ++it) printRound(*it);
  // The list over every string arrives newest first and is printed as it comes; the loop above has
  // already been skipped by its own test on string.
  if (string == 0)
    for (const auto& r : list.value) printRound(r);
  return stdoutFinished();
}

// One round as the rounds' rules judge it, or the exit code saying why there is none.
struct JudgedRound {
  // With kExitOk the round below is filled in. With any other code it is empty and the reason has
  // been complained about, so callers just return the code.
  int exit = kExitOk;
  // Written with its namespace because the struct around it has the same name.
  maintenance::JudgedRound judged;
};

// Shared by show, export and report, so the three work from the same judgement. The log opened
// here is let go on return; callers use the judged value and do not go back to the log.
JudgedRound judgedRound(const CliOptions& o) {
  OpenRounds open = openRounds(o, false);
  if (open.exit != kExitOk) return {open.exit, {}};
  const std::string id = std::to_string(o.id);
  // A list can be empty, but a round asked for by number cannot: no log here is a failure, unlike
  // in the list verbs.
  if (open.rounds == nullptr) {
    complain("measurement log: no round " + id);
    return {kExitFile, {}};
  }
  auto judged = maintenance::judgeRound(*open.rounds, o.id, maintenance::localCalendarDay);
  // This is a failed read of the log. A read that went through but gave no judgement is told by
  // the problem below.
  if (!judged.ok()) return {logFailed(*judged.error), {}};
  // Every problem but kNone complains in its own words, then leaves the switch for the shared
  // kExitFile.
  switch (judged.value.problem) {
    case maintenance::JudgeProblem::kNone: return {kExitOk, std::move(judged.value)};
    case maintenance::JudgeProblem::kNoRound: complain("measurement log: no round " + id); break;
    case maintenance::JudgeProblem::kNoString: complain("measurement log: round " + id + " has no string"); break;
    case maintenance::JudgeProblem::kUnreadable:
      complain("measurement log: round " + id + " cannot be read (a damaged take)");
      break;
    case maintenance::JudgeProblem::kRefused:
      complain("round " + id + ": " + judged.value.overview.problem.text());
      break;
  }
  return {kExitFile, {}};
}

// The blocks worst first, then those skipped: what rounds show prints, as a table for a file.
TextTable blocksTable(const rounds::RoundOverview& overview) {
  using K = ColumnKind;
  // Headings and kinds are matched by position, ten of each, and every row added below needs ten
  // cells. runRoundsShow prints the same columns by hand, so a new column has to go into both.
  TextTable t(
      {"block", "battery", "r_mohm", "v", "baseline_mohm", "baseline", "above_baseline_pct", "above_median_pct",
       "level", "previous_mohm"},
      {K::kCount, K::kId, K::kNumber, K::kNumber, K::kNumber, K::kText, K::kNumber, K::kNumber, K::kText, K::kNumber});
  for (const auto& row : overview.rows)
    t.addRow({std::to_string(row.position), row.batteryId, rounds::fixedText(row.resistanceMilliohm, 3),
              rounds::fixedText(row.voltageVolt, 3), rounds::fixedText(row.baseline.resistanceMilliohm, 3),
              rounds::baselineSourceName(row.baseline.source).text(), rounds::fixedText(row.percentAboveBaseline, 1),
              rounds::fixedText(row.percentAboveMedian, 1), rounds::levelName(row.judgement.level).text(),
              number(row.previousResistanceMilliohm, 3)});
  // A skipped block has no figures: six empty cells follow its battery, which puts "skipped" in
  // the ninth column, level, and leaves previous_mohm empty.
  for (const auto& s : overview.skipped)
    t.addRow({std::to_string(s.position), s.batteryId, "", "", "", "", "", "", "skipped", ""});
  return t;
}

int runRoundsExport(const CliOptions& o) {
  const OutputTarget target = outputTarget(o.output);
  // Tested before the log is opened, so a taken name or a missing folder is told without judging
  // the round first.
  if (const std::string problem = cannotWrite(target); !problem.empty()) {
    complain(problem);
    return kExitFile;
  }
  const JudgedRound judged = judgedRound(o);
  if (judged.exit != kExitOk) return judged.exit;
  const TextTable table = blocksTable(judged.judged.overview);
  // The range includes its last column: ten columns give 0 to 9. "Round" is used when no file was
  // named, as in Round1.xlsx.
  return writeTable(table, {0, table.columnCount() - 1}, target, "Round");
}

// Prints three parts: the round's own line with its figures, the counts by level, then a table of
// blocks after an empty line. Nothing is printed until the round has been judged, so a failure
// leaves standard output empty.
int runRoundsShow(const CliOptions& o) {
  const JudgedRound judged = judgedRound(o);
  if (judged.exit != kExitOk) return judged.exit;
  // Points into judged, which lives to the end of the function.
  const log::RoundRow* round = &judged.judged.round;
  const rounds::RoundOverview& overview = judged.judged.overview;
  printRound(*round);
  // Figures that were not noted print as empty fields after their names.
  std::printf("float_v\t%s\nfloat_a\t%s\troom_t\t%s\n", number(round->figures.floatVoltageVolt, 2).c_str(),
              number(round->figures.floatCurrentAmpere, 2).c_str(),
              number(round->figures.roomTemperatureCelsius, 1).c_str());
  std::printf("ok\t%d\tcheck\t%d\treplace\t%d\tskipped\t%d\n", overview.counts.ok, overview.counts.check,
              overview.counts.replace, overview.counts.skipped);
  std::printf(
      "\nblock\tbattery\tr_mohm\tv\tbaseline_mohm\tbaseline\tabove_baseline_pct\tabove_median_pct\tlevel\t"
      "previous_mohm\n");
  for (const auto& row : overview.rows)
    std::printf(
        "%d\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\n", row.position, field(row.batteryId).c_str(),
        rounds::fixedText(row.resistanceMilliohm, 3).c_str(), rounds::fixedText(row.voltageVolt, 3).c_str(),
        rounds::fixedText(row.baseline.resistanceMilliohm, 3).c_str(),
        rounds::baselineSourceName(row.baseline.source).text().c_str(),
        rounds::fixedText(row.percentAboveBaseline, 1).c_str(), rounds::fixedText(row.percentAboveMedian, 1).c_str(),
        rounds::levelName(row.judgement.level).text().c_str(), number(row.previousResistanceMilliohm, 3).c_str());
  // Seven tabs after the battery carry "skipped" from the second column to the ninth, under level;
  // the tab after it keeps the empty tenth.
  for (const auto& s : overview.skipped)
    std::printf("%d\t%s\t\t\t\t\t\t\tskipped\t\n", s.position, field(s.batteryId).c_str());
  return stdoutFinished();
}

int runRoundsReport(const CliOptions& o) {
  const JudgedRound judged = judgedRound(o);
  if (judged.exit != kExitOk) return judged.exit;
  maintenance::RoundReportFacts facts;
  facts.operatorName = QString::fromStdString(o.operatorName);
  // Any value other than "letter" gives A4.
  facts.paper = o.paper == "letter" ? report::PaperSize::kLetter : report::PaperSize::kA4;
  // The document is built from the judged round and written in one go; the path printed below is
  // the one the writer reports back.
  const report::PdfResult r = report::writeReportPdf(maintenance::roundReport(judged.judged, facts), o.output);
  if (!r.ok) {
    complain(r.path.string() + ": " + r.problem.toStdString());
    return kExitFile;
  }
  std::printf("report of round %lld written to %s\n", o.id, field(r.path.string()).c_str());
  return kExitOk;
}

}  // namespace

int runRounds(const CliOptions& o) {
  switch (o.verb) {
    case Verb::SitesList: return runSitesList(o);
    case Verb::SitesAdd: return runSitesAdd(o);
    case Verb::StringsList: return runStringsList(o);
    case Verb::StringsAdd: return runStringsAdd(o);
    case Verb::StringsReplace: return runStringsReplace(o);
    case Verb::RoundsList: return runRoundsList(o);
    case Verb::RoundsShow: return runRoundsShow(o);
    case Verb::RoundsExport: return runRoundsExport(o);
    case Verb::RoundsReport: return runRoundsReport(o);
    default: break;
  }
  // A verb that belongs to another group ends here as a usage error, without a message from this
  // function.
  return kExitUsage;
}

}  // namespace varnodek::cli
