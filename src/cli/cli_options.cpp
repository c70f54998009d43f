// Parsing with QCommandLineParser: every option is known to every verb, so a misspelt one
// is always an unknown option, and an option of another verb is refused by name.
#include "cli/cli_options.h"

#include <QCommandLineParser>
#include <QDate>
#include <cmath>
#include <limits>
#include <map>
#include <set>

#include "log/maintenance_rounds.h"
#include "log/pack_id.h"
#include "serial/port_name.h"

namespace varnodek::cli {

namespace {

// Turns the words of a command line into one verb and its checked settings, or into one message
// saying what is wrong. The first word is looked up as "log", then "cells", then among the nouns,
// and last in this table. A word found in one of the first three takes a second word from its own
// table. The verb found then decides which options may stand beside it, how many further words it
// takes and how the shared options are read.
const std::map<QString, Verb> kVerbs = {{QStringLiteral("ports"), Verb::Ports},
                                        {QStringLiteral("counts"), Verb::Counts},
                                        {QStringLiteral("download"), Verb::Download},
                                        {QStringLiteral("live"), Verb::Live},
                                        {QStringLiteral("set-clock"), Verb::SetClock}};
// Looked up with the second word, after "log" has been taken off, so `log export 5` finds
// LogExport here and leaves "5" for the verb's own check. The same word may stand in several
// tables with different meanings: "export" is also under cells and rounds.
const std::map<QString, Verb> kLogVerbs = {{QStringLiteral("sessions"), Verb::LogSessions},
                                           {QStringLiteral("downloads"), Verb::LogDownloads},
                                           {QStringLiteral("sorting"), Verb::LogSorting},
                                           {QStringLiteral("export"), Verb::LogExport}};
const std::map<QString, Verb> kCellsVerbs = {{QStringLiteral("list"), Verb::CellsList},
                                             {QStringLiteral("show"), Verb::CellsShow},
                                             {QStringLiteral("import"), Verb::CellsImport},
                                             {QStringLiteral("set"), Verb::CellsSet},
                                             {QStringLiteral("export"), Verb::CellsExport}};
// Two levels, noun and then its verb, so another command of this shape needs an entry here and no
// branch of its own for the lookup. It does need its choices in the messages, a case in
// allowedFor() and a branch for its positional words, or every word after the verb is refused as
// unexpected.
const std::map<QString, std::map<QString, Verb>> kNounVerbs = {
    {QStringLiteral("sites"), {{QStringLiteral("list"), Verb::SitesList}, {QStringLiteral("add"), Verb::SitesAdd}}},
    {QStringLiteral("strings"),
     {{QStringLiteral("list"), Verb::StringsList},
      {QStringLiteral("add"), Verb::StringsAdd},
      {QStringLiteral("replace"), Verb::StringsReplace}}},
    {QStringLiteral("rounds"),
     {{QStringLiteral("list"), Verb::RoundsList},
      {QStringLiteral("show"), Verb::RoundsShow},
      {QStringLiteral("export"), Verb::RoundsExport},
      {QStringLiteral("report"), Verb::RoundsReport}}},
    {QStringLiteral("labels"),
     {{QStringLiteral("session"), Verb::LabelsSession},
      {QStringLiteral("pack"), Verb::LabelsPack},
      {QStringLiteral("cells"), Verb::LabelsCells}}},
    {QStringLiteral("report"),
     {{QStringLiteral("session"), Verb::ReportSession},
      {QStringLiteral("pack"), Verb::ReportPack},
      {QStringLiteral("cell"), Verb::ReportCell}}},
};
// The filters that `cells list` and `cells export` share; allowedFor() copies this set and adds
// what differs, so a filter added here reaches both verbs at once. It must still be declared to
// the parser and read into the options in parseCommandLine().
const std::set<QString> kCellsFilters = {"log",   "text",  "model",        "grade",        "state", "from",      "to",
                                         "min-r", "max-r", "min-capacity", "max-capacity", "sort",  "descending"};

using log::kMaxStringBlocks;

}  // namespace

// Lists the verbs that take --server and --verbose, as allowedFor() asks here before adding the
// two. The verbs left to the default, such as `ports`, `sites list` and `report pack`, have
// --server refused. A new verb falls into the default without any notice from the compiler, so one
// that needs the server must be added by hand.
bool usesServer(Verb verb) {
  switch (verb) {
    case Verb::Counts:
    case Verb::Download:
    case Verb::Live:
    case Verb::SetClock:
    case Verb::LogSessions:
    case Verb::LogDownloads:
    case Verb::LogSorting:
    case Verb::LogExport:
    case Verb::CellsList:
    case Verb::CellsShow:
    case Verb::CellsImport:
    case Verb::CellsSet:
    case Verb::CellsExport:
    case Verb::ReportCell:
    case Verb::LabelsCells:
    case Verb::SitesAdd:
    case Verb::StringsAdd:
    case Verb::StringsReplace: return true;
    default: return false;
  }
}

namespace {

// The options each verb takes, by their long names.
std::set<QString> allowedFor(Verb verb) {
  // What every verb that opens the instrument takes. Counts and SetClock use it as it stands;
  // Download and Live copy it and add their own. The switch below has no default, so a compiler
  // that warns about unhandled enumerators can point at a verb left out; such a verb would
  // otherwise get an empty set and refuse its options.
  const std::set<QString> line = {"port", "device", "timeout", "no-log", "log"};
  std::set<QString> s;
  switch (verb) {
    case Verb::Ports: break;
    case Verb::Counts:
    case Verb::SetClock: s = line; break;
    case Verb::Download:
      s = line;
      s.insert({"output", "fast"});
      break;
    case Verb::Live:
      s = line;
      s.insert({"count", "interval", "format"});
      break;
    case Verb::LogSessions:
    case Verb::LogDownloads:
    case Verb::LogSorting: s = {"log", "from", "to", "text"}; break;
    case Verb::LogExport: s = {"log", "output", "session", "sorting"}; break;
    case Verb::CellsList:
      s = kCellsFilters;
      s.insert("limit");
      break;
    case Verb::CellsShow: s = {"log"}; break;
    case Verb::CellsImport:
      // "date" here names a column of the imported file, while for StringsReplace it is a calendar
      // day. The option is declared once for both, which is why its value is checked as a date
      // only in the branch of the replace verb.
      s = {"log",       "id",     "capacity", "unit",         "dc-ir",  "end-voltage", "date",   "encoding",
           "separator", "header", "mapping",  "save-mapping", "create", "dry-run",     "verbose"};
      break;
    case Verb::CellsSet: s = {"log", "state", "location", "notes", "model"}; break;
    case Verb::CellsExport:
      s = kCellsFilters;
      s.insert({"output", "format"});
      break;
    case Verb::SitesList:
    case Verb::StringsList:
    case Verb::RoundsList:
    case Verb::RoundsShow: s = {"log"}; break;
    case Verb::RoundsExport: s = {"log", "output"}; break;
    case Verb::SitesAdd: s = {"log", "address", "notes"}; break;
    case Verb::StringsAdd: s = {"log", "blocks", "model", "nominal", "chemistry", "installed"}; break;
    case Verb::StringsReplace: s = {"log", "battery", "model", "date"}; break;
    case Verb::LabelsSession:
    case Verb::LabelsPack:
    case Verb::LabelsCells: s = {"log", "output", "template", "paper"}; break;
    case Verb::ReportSession:
    case Verb::RoundsReport:
    case Verb::ReportPack:
    case Verb::ReportCell: s = {"log", "output", "paper", "operator"}; break;
  }
  // Added after the switch so the cases need not repeat the pair. `counts --verbose` passes
  // through here, while `sites list --verbose` is refused. CellsImport has "verbose" in its own
  // set already; inserting it a second time changes nothing in a set.
  if (usesServer(verb)) s.insert({"server", "verbose"});
  return s;
}

// Reads a decimal integer within lo..hi, both ends included, and gives nothing for anything else.
// The conversion alone would let through spaces around the digits and a leading plus, so both are
// refused: "12" gives 12, while " 12", "+12", "1.5" and "" give nothing. A number too large for
// long long fails in the conversion, before the range is looked at.
std::optional<long long> wholeNumber(const QString& text, long long lo, long long hi) {
  bool ok = false;
  const long long v = text.toLongLong(&ok);
  if (!ok || text.trimmed() != text || text.startsWith(QLatin1Char('+')) || v < lo || v > hi) return std::nullopt;
  return v;
}

// Checks the calendar as well as the shape: 2024-02-29 passes, 2023-02-29 does not. The callers
// keep the text as typed, not the QDate, so what they store is in this one form.
bool isDate(const QString& text) { return QDate::fromString(text, QStringLiteral("yyyy-MM-dd")).isValid(); }

}  // namespace

// Works in a fixed order: parse, help and version, verb, options allowed for the verb, positional
// words, then the option values. The first thing found wrong ends it with that message, so later
// steps may rely on earlier ones, such as the verb being known when --output is read. Nothing is
// opened or printed here; the caller gets either help, version, an error or the filled options.
ParsedCommandLine parseCommandLine(const QStringList& arguments) {
  ParsedCommandLine result;
  QCommandLineParser parser;
  // Makes `-output` mean the same as `--output` instead of a run of one-letter options. It also
  // means that a value cannot be glued to a short name: `-o a.csv` works, but `-oa.csv` is looked
  // up as an option called "oa.csv" and refused.
  parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
  // The descriptions are left empty as the parser's own help is not used; helpText() holds the
  // whole text. The third argument matters all the same: an option given a value name takes a
  // value, one without is a plain switch.
  const QCommandLineOption help({"h", "help"}, "");
  const QCommandLineOption version("version", "");
  const QCommandLineOption port("port", "", "COMn");
  const QCommandLineOption device("device", "", "PATH");
  const QCommandLineOption timeout("timeout", "", "S");
  const QCommandLineOption noLog("no-log", "");
  const QCommandLineOption logFile("log", "", "FILE");
  const QCommandLineOption output({"o", "output"}, "", "FILE");
  const QCommandLineOption fast("fast", "");
  const QCommandLineOption count("count", "", "N");
  const QCommandLineOption interval("interval", "", "MS");
  const QCommandLineOption format("format", "", "csv|jsonl");
  const QCommandLineOption session("session", "");
  const QCommandLineOption sorting("sorting", "");
  const QCommandLineOption from("from", "", "DATE");
  const QCommandLineOption to("to", "", "DATE");
  const QCommandLineOption text("text", "", "TEXT");
  const QCommandLineOption model("model", "", "TEXT");
  const QCommandLineOption grade("grade", "", "GRADE");
  const QCommandLineOption state("state", "", "STATE");
  const QCommandLineOption minR("min-r", "", "MOHM");
  const QCommandLineOption maxR("max-r", "", "MOHM");
  const QCommandLineOption minCapacity("min-capacity", "", "MAH");
  const QCommandLineOption maxCapacity("max-capacity", "", "MAH");
  const QCommandLineOption sortBy("sort", "", "COLUMN");
  const QCommandLineOption descending("descending", "");
  const QCommandLineOption limit("limit", "", "N");
  const QCommandLineOption idColumn("id", "", "COL");
  const QCommandLineOption capacityColumn("capacity", "", "COL");
  const QCommandLineOption unit("unit", "", "UNIT");
  const QCommandLineOption dcIr("dc-ir", "", "COL");
  const QCommandLineOption endVoltage("end-voltage", "", "COL");
  const QCommandLineOption date("date", "", "COL");
  const QCommandLineOption encoding("encoding", "", "ENC");
  const QCommandLineOption separator("separator", "", "SEP");
  const QCommandLineOption header("header", "", "yes|no");
  const QCommandLineOption mapping("mapping", "", "NAME");
  const QCommandLineOption saveMapping("save-mapping", "", "NAME");
  const QCommandLineOption create("create", "");
  const QCommandLineOption dryRun("dry-run", "");
  const QCommandLineOption verbose("verbose", "");
  const QCommandLineOption location("location", "", "TEXT");
  const QCommandLineOption notes("notes", "", "TEXT");
  const QCommandLineOption address("address", "", "TEXT");
  const QCommandLineOption blocks("blocks", "", "N");
  const QCommandLineOption nominal("nominal", "", "V");
  const QCommandLineOption chemistry("chemistry", "", "TEXT");
  const QCommandLineOption installed("installed", "", "DATE");
  const QCommandLineOption labelTemplate("template", "", "NAME");
  const QCommandLineOption paper("paper", "", "a4|letter");
  const QCommandLineOption operatorName("operator", "", "NAME");
  const QCommandLineOption server("server", "", "URI");
  const QCommandLineOption battery("battery", "", "ID");
  // An option must stand in this list to be recognised at all, and in allowedFor() to be accepted
  // by a verb. One declared above but left out here is reported as unknown whatever the verb.
  parser.addOptions(
      {help,     version,        port,      device,        timeout,     noLog,       logFile,  output,     fast,
       count,    interval,       format,    session,       sorting,     from,        to,       text,       model,
       grade,    state,          minR,      maxR,          minCapacity, maxCapacity, sortBy,   descending, limit,
       idColumn, capacityColumn, unit,      dcIr,          endVoltage,  date,        encoding, separator,  header,
       mapping,  saveMapping,    create,    dryRun,        verbose,     location,    notes,    address,    blocks,
       nominal,  chemistry,      installed, labelTemplate, paper,       operatorName, server,     battery});
  // Captures the result by reference and returns a copy of it with the message set. As the options
  // are put into the result only at the very end, a failed parse carries none of the values
  // gathered so far.
  const auto fail = [&](const QString& why) {
    result.error = why.toStdString();
    return result;
  };
  // parse() reports a problem through its return value, where process() would print and end the
  // program itself. It takes the first argument to be the program's name, so the list must still
  // have it; without it the command word would be skipped.
  if (!parser.parse(arguments)) return fail(parser.errorText());
  // Looked at before any command is asked for, so `--help` works alone and also beside a command
  // that is incomplete. Help wins when --version is given too. An unknown option still fails
  // before this point.
  if (parser.isSet(help)) {
    result.help = true;
    return result;
  }
  if (parser.isSet(version)) {
    result.version = true;
    return result;
  }

  // From here each word that is used is taken off the list. What is left when the verb has had its
  // share is therefore surplus, and one check further down can refuse it for all verbs.
  QStringList words = parser.positionalArguments();
  if (words.isEmpty())
    return fail(QStringLiteral("no command given (ports, counts, download, live, set-clock, log, cells, sites, strings, rounds)"));
  CliOptions o;
  const QString verbWord = words.takeFirst();
  if (verbWord == QStringLiteral("log")) {
    // takeFirst() needs a list that is not empty, so this test has to come before it. The same
    // pair of steps is repeated for cells and for the nouns.
    if (words.isEmpty()) return fail(QStringLiteral("log: say what: sessions, downloads, sorting or export ID"));
    const QString what = words.takeFirst();
    const auto v = kLogVerbs.find(what);
    if (v == kLogVerbs.end())
      return fail(QStringLiteral("log: unknown '%1' (sessions, downloads, sorting, export)").arg(what));
    o.verb = v->second;
  } else if (verbWord == QStringLiteral("cells")) {
    if (words.isEmpty()) return fail(QStringLiteral("cells: say what: list, show, import, set or export"));
    const QString what = words.takeFirst();
    const auto v = kCellsVerbs.find(what);
    if (v == kCellsVerbs.end())
      return fail(QStringLiteral("cells: unknown '%1' (list, show, import, set, export)").arg(what));
    o.verb = v->second;
  } else if (const auto noun = kNounVerbs.find(verbWord); noun != kNounVerbs.end()) {
    const QString choices = verbWord == QStringLiteral("rounds")   ? QStringLiteral("list, show, export, report")
                            : verbWord == QStringLiteral("labels") ? QStringLiteral("session, pack, cells")
                            : verbWord == QStringLiteral("report") ? QStringLiteral("session, pack, cell")
                                                                   : QStringLiteral("list, add");
    if (words.isEmpty()) return fail(QStringLiteral("%1: say what: %2").arg(verbWord, choices));
    const QString what = words.takeFirst();
    const auto v = noun->second.find(what);
    if (v == noun->second.end()) return fail(QStringLiteral("%1: unknown '%2' (%3)").arg(verbWord, what, choices));
    o.verb = v->second;
  } else {
    // The last table tried, for the commands of a single word. Words that need a second one never
    // get here, so `log` alone is told what is missing and not that the command is unknown.
    const auto v = kVerbs.find(verbWord);
    if (v == kVerbs.end()) return fail(QStringLiteral("unknown command '%1'").arg(verbWord));
    o.verb = v->second;
  }

  const std::set<QString> allowed = allowedFor(o.verb);
  // The parser lists the names as they were typed, so `-o` comes back as "o" and has to be turned
  // into "output" before the lookup. Any other option given a short name needs the same here; "h"
  // does not, as help has already returned. The message names the command's first word: `log
  // sessions --fast` gives "log: option --fast does not apply".
  for (const QString& name : parser.optionNames()) {
    const QString longName = name == QStringLiteral("o") ? QStringLiteral("output") : name;
    if (!allowed.count(longName)) return fail(QStringLiteral("%1: option --%2 does not apply").arg(verbWord, longName));
  }

  // Positional arguments of the verb.
  if (o.verb == Verb::Download) {
    if (words.size() != 1) return fail(QStringLiteral("download: give one memory, A..J"));
    // Either case is accepted. Exactly one character is needed, and the size is tested first so
    // that m[0] is not read from an empty word. The letter is stored as an index from 0: "c"
    // becomes "C" and then 2, and "J" becomes 9.
    const QString m = words.takeFirst().toUpper();
    if (m.size() != 1 || m[0] < QLatin1Char('A') || m[0] > QLatin1Char('J'))
      return fail(QStringLiteral("download: memory '%1' is not one of A..J").arg(m));
    o.memory = m[0].unicode() - u'A';
  } else if (o.verb == Verb::LogExport) {
    if (words.size() != 1) return fail(QStringLiteral("log export: give one ID"));
    const QString idText = words.takeFirst();
    // IDs start at 1, so 0 and negative numbers are refused here, before any log is opened.
    // Whether the log holds that ID is not known at this point.
    const auto id = wholeNumber(idText, 1, std::numeric_limits<long long>::max());
    if (!id) return fail(QStringLiteral("log export: '%1' is not an ID").arg(idText));
    o.id = *id;
  } else if (o.verb == Verb::CellsShow) {
    if (words.size() != 1) return fail(QStringLiteral("cells show: give one battery ID"));
    o.cellIds.push_back(words.takeFirst().toStdString());
  } else if (o.verb == Verb::CellsImport) {
    if (words.size() != 1) return fail(QStringLiteral("cells import: give one file"));
    o.file = words.takeFirst().toStdString();
  } else if (o.verb == Verb::CellsSet) {
    if (words.isEmpty()) return fail(QStringLiteral("cells set: give one or more battery IDs"));
    // The words are copied in the order typed, and a repeated ID is kept twice. The list is then
    // cleared, as these words were not taken off one by one and would be refused below as
    // unexpected.
    for (const QString& w : words) o.cellIds.push_back(w.toStdString());
    words.clear();
  } else if (o.verb == Verb::CellsExport) {
    // The word is optional and its presence picks what is exported: with no ID the list in cellIds
    // stays empty, which stands for the filtered list, and with one it holds the battery whose
    // history is wanted.
    if (words.size() > 1) return fail(QStringLiteral("cells export: give at most one battery ID (its history)"));
    if (!words.isEmpty()) o.cellIds.push_back(words.takeFirst().toStdString());
  } else if (o.verb == Verb::SitesAdd) {
    if (words.size() != 1 || words.front().isEmpty()) return fail(QStringLiteral("sites add: give one site name"));
    o.siteName = words.takeFirst().toStdString();
  } else if (o.verb == Verb::StringsList) {
    if (words.size() > 1) return fail(QStringLiteral("strings list: give at most one site"));
    if (!words.isEmpty()) o.siteName = words.takeFirst().toStdString();
  } else if (o.verb == Verb::StringsAdd) {
    // The count is tested first, so words[1] is read only when it exists. Both names must have
    // text: a quoted empty argument counts as a word and would otherwise pass.
    if (words.size() != 2 || words[0].isEmpty() || words[1].isEmpty())
      return fail(QStringLiteral("strings add: give the site and the string's name"));
    o.siteName = words.takeFirst().toStdString();
    o.stringName = words.takeFirst().toStdString();
  } else if (o.verb == Verb::StringsReplace) {
    if (words.size() != 2) return fail(QStringLiteral("strings replace: give SITE/STRING and the block's number"));
    const QString w = words.takeFirst();
    // Splits at the first slash, so the site cannot hold one but the string can: "North/UPS/2"
    // gives the site "North" and the string "UPS/2". The test below refuses a missing slash (-1),
    // an empty site (0) and an empty string (slash at the end) together.
    const qsizetype slash = w.indexOf(QLatin1Char('/'));
    if (slash <= 0 || slash == w.size() - 1)
      return fail(QStringLiteral("strings replace: '%1' is not SITE/STRING").arg(w));
    o.siteName = w.left(slash).toStdString();
    o.stringName = w.mid(slash + 1).toStdString();
    const QString blockText = words.takeFirst();
    // Block numbers count from 1, as people number them, and the value is stored that way and not
    // as an index from 0. The upper bound is the same constant that limits --blocks of `strings
    // add`.
    const auto position = wholeNumber(blockText, 1, kMaxStringBlocks);
    if (!position)
      return fail(QStringLiteral("strings replace: '%1' is not a block number 1..%2").arg(blockText).arg(kMaxStringBlocks));
    o.position = static_cast<int>(*position);
  } else if (o.verb == Verb::RoundsList) {
    if (words.size() > 1) return fail(QStringLiteral("rounds list: give at most one SITE/STRING"));
    // Without a word both names stay empty, which asks for the rounds of every string. A word has
    // to name the site and the string together; a site alone is refused by the same slash test as
    // in `strings replace`.
    if (!words.isEmpty()) {
      const QString w = words.takeFirst();
      const qsizetype slash = w.indexOf(QLatin1Char('/'));
      if (slash <= 0 || slash == w.size() - 1)
        return fail(QStringLiteral("rounds list: '%1' is not SITE/STRING").arg(w));
      o.siteName = w.left(slash).toStdString();
      o.stringName = w.mid(slash + 1).toStdString();
    }
  } else if (o.verb == Verb::RoundsShow || o.verb == Verb::RoundsExport || o.verb == Verb::RoundsReport) {
    // Used in the messages only. The three verbs take the same single round ID, so they share one
    // branch and differ just in the word shown.
    const QString verb = o.verb == Verb::RoundsShow     ? QStringLiteral("show")
                         : o.verb == Verb::RoundsExport ? QStringLiteral("export")
                                                        : QStringLiteral("report");
    if (words.size() != 1) return fail(QStringLiteral("rounds %1: give one round ID").arg(verb));
    const QString idText = words.takeFirst();
    const auto id = wholeNumber(idText, 1, std::numeric_limits<long long>::max());
    if (!id) return fail(QStringLiteral("rounds %1: '%2' is not an ID").arg(verb, idText));
    o.id = *id;
  } else if (o.verb == Verb::LabelsSession || o.verb == Verb::ReportSession) {
    const QString what =
        o.verb == Verb::LabelsSession ? QStringLiteral("labels session") : QStringLiteral("report session");
    if (words.size() != 1) return fail(QStringLiteral("%1: give one sorting session's ID").arg(what));
    const QString idText = words.takeFirst();
    const auto id = wholeNumber(idText, 1, std::numeric_limits<long long>::max());
    if (!id) return fail(QStringLiteral("%1: '%2' is not an ID").arg(what, idText));
    o.id = *id;
  } else if (o.verb == Verb::LabelsPack || o.verb == Verb::ReportPack) {
    const QString what = o.verb == Verb::LabelsPack ? QStringLiteral("labels pack") : QStringLiteral("report pack");
    if (words.size() != 1) return fail(QStringLiteral("%1: give one pack ID (P-0001)").arg(what));
    const QString idText = words.takeFirst();
    // A pack is typed in its printed form but kept as a number in the same field as the session
    // and round IDs. The verb must be looked at to know which kind of ID the field holds.
    const auto id = log::packIdFromText(idText.toStdString());
    if (!id) return fail(QStringLiteral("%1: '%2' is not a pack ID such as P-0001").arg(what, idText));
    o.id = *id;
  } else if (o.verb == Verb::ReportCell) {
    if (words.size() != 1 || words.front().isEmpty()) return fail(QStringLiteral("report cell: give one battery ID"));
    o.cellIds.push_back(words.takeFirst().toStdString());
  } else if (o.verb == Verb::LabelsCells) {
    if (words.isEmpty()) return fail(QStringLiteral("labels cells: give one or more battery IDs"));
    for (const QString& w : words) o.cellIds.push_back(w.toStdString());
    words.clear();
  }
  // Catches words left over from verbs with no branch above, such as `ports` or `cells list`, and
  // makes a stray argument an error: `counts A` ends here with "counts: unexpected 'A'". A new
  // verb that takes words must consume them before this line.
  if (!words.isEmpty()) return fail(QStringLiteral("%1: unexpected '%2'").arg(verbWord, words.first()));

  if (parser.isSet(port)) {
    const auto slot = portSlot(parser.value(port).toUpper().toStdString());
    const auto plain = parser.value(port).toUpper();
    // Both spellings the scan uses, and COM10..COM16 without the prefix as people write them.
    std::optional<int> s = slot;
    // Tried only when portSlot() does not know the spelling. Three letters are cut off and the
    // rest is read as a slot number: "com12" is raised to "COM12", then "12" gives slot 12.
    // "COM17" is out of range and "COM" leaves no digits, so both stay without a slot and are
    // refused below.
    if (!s && plain.startsWith(QStringLiteral("COM"))) {
      const auto n = wholeNumber(plain.mid(3), kFirstSlot, kLastSlot);
      if (n) s = static_cast<int>(*n);
    }
    if (!s) return fail(QStringLiteral("--port: '%1' is not one of COM1..COM16").arg(parser.value(port)));
    o.slot = s;
  }
  if (parser.isSet(device)) {
    if (parser.value(device).isEmpty()) return fail(QStringLiteral("--device: give a device path"));
    // Works whichever was typed first, as --port has already been read into the slot by now.
    // Either of the two makes InstrumentLink::connect() keep to a single probe target instead of
    // scanning all the slots.
    if (o.slot) return fail(QStringLiteral("--port and --device cannot be used together"));
    o.device = parser.value(device).toStdString();
  }
  if (parser.isSet(timeout)) {
    // InstrumentLink turns the seconds into milliseconds in an int, so the upper bound also keeps
    // that product in range: kMaxTimeoutS must not go above 2147483. Zero is refused, as connect()
    // would then give up before its first probe.
    const auto t = wholeNumber(parser.value(timeout), 1, kMaxTimeoutS);
    if (!t)
      return fail(QStringLiteral("--timeout: '%1' is not a number of seconds 1..%2")
                      .arg(parser.value(timeout))
                      .arg(kMaxTimeoutS));
    o.timeoutS = static_cast<int>(*t);
  }
  if (parser.isSet(server)) {
    // Trimmed for the test only; the string itself is kept exactly as typed. A value of nothing
    // but spaces is refused so that it cannot pass for a server that was named.
    if (parser.value(server).trimmed().isEmpty()) return fail(QStringLiteral("--server: give a connection string or URI"));
    o.server = parser.value(server).toStdString();
  }
  o.noLog = parser.isSet(noLog);
  if (parser.isSet(logFile)) {
    // An empty path in the options means that --log was not given, and InstrumentLink then uses
    // the default log. `--log ""` is refused here so that it does not quietly end up on that
    // default file.
    if (parser.value(logFile).isEmpty()) return fail(QStringLiteral("--log: give a file"));
    o.logPath = parser.value(logFile).toStdString();
  }
  if (paintsPages(o.verb)) {
    // An option that was not given has an empty value, so this one test both makes -o required and
    // checks its ending. The size test refuses a bare ".pdf", which has the ending but no name
    // before it.
    const QString out = parser.value(output);
    if (!out.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive) || out.size() <= 4)
      return fail(QStringLiteral("%1: give -o FILE.pdf").arg(verbWord));
    o.output = out.toStdString();
    o.templateName = parser.value(labelTemplate).toStdString();
    o.operatorName = parser.value(operatorName).toStdString();
    if (parser.isSet(paper)) {
      // "A4" and "Letter" are accepted and stored in lower case, so later comparisons need only
      // one spelling. The message quotes what was typed. When --paper is absent the field is left
      // alone, as labels and reports have different defaults.
      const QString p = parser.value(paper).toLower();
      if (p != QStringLiteral("a4") && p != QStringLiteral("letter"))
        return fail(QStringLiteral("--paper: '%1' is not a4 or letter").arg(parser.value(paper)));
      o.paper = p.toStdString();
    }
  } else if (parser.isSet(output)) {
    // For the verbs that write tables the ending chooses the format, so a name without a known one
    // is refused before any work is done. A lone "-" stands for standard output. With no -o the
    // field keeps its initial value and the verb picks its own file name.
    const QString out = parser.value(output);
    const bool known = out == QStringLiteral("-") || out.endsWith(QStringLiteral(".xlsx"), Qt::CaseInsensitive) ||
                       out.endsWith(QStringLiteral(".csv"), Qt::CaseInsensitive);
    if (!known) return fail(QStringLiteral("-o: '%1' must end in .xlsx or .csv, or be - for standard output").arg(out));
    o.output = out.toStdString();
  }
  o.fast = parser.isSet(fast);
  if (parser.isSet(count)) {
    // Zero is refused rather than read as "no limit": leaving the option out is the way to ask for
    // readings without an end, and the field is then not touched.
    const auto n = wholeNumber(parser.value(count), 1, std::numeric_limits<long long>::max());
    if (!n) return fail(QStringLiteral("--count: '%1' is not a whole number from 1").arg(parser.value(count)));
    o.count = *n;
  }
  if (parser.isSet(interval)) {
    // Both bounds come from constants and the message is built from the same two, so changing them
    // keeps the check and its wording together. The lower figure in helpText() is plain text and
    // has to be changed by hand.
    const auto ms = wholeNumber(parser.value(interval), kMinLiveIntervalMs, kMaxLiveIntervalMs);
    if (!ms)
      return fail(QStringLiteral("--interval: '%1' is not milliseconds %2..%3")
                      .arg(parser.value(interval))
                      .arg(kMinLiveIntervalMs)
                      .arg(kMaxLiveIntervalMs));
    o.intervalMs = static_cast<int>(*ms);
  }
  if (parser.isSet(format)) {
    const QString f = parser.value(format);
    if (f == QStringLiteral("csv")) {
      o.format = LiveFormat::Csv;
    } else if (f == QStringLiteral("jsonl") || (o.verb == Verb::CellsExport && f == QStringLiteral("xlsx"))) {
      o.format = LiveFormat::Jsonl;
    } else {
      return fail(QStringLiteral("--format: '%1' is not csv or jsonl").arg(f));
    }
  }
  if (o.verb == Verb::CellsExport && parser.isSet(format)) {
    // `--format xlsx` was stored as Jsonl but its text matches, so it passes; `--format jsonl` was
    // stored the same way and is refused here. What remains is csv, which sets numberedCsv and
    // asks for the next free CellsN.csv. That cannot go with -o, as the file would then have two
    // names.
    if (o.format != LiveFormat::Csv && parser.value(format) != QStringLiteral("xlsx"))
      return fail(QStringLiteral("--format: '%1' is not csv or xlsx").arg(parser.value(format)));
    o.numberedCsv = o.format == LiveFormat::Csv;
    if (o.numberedCsv && !o.output.empty())
      return fail(QStringLiteral("cells export: -o names the file; --format csv is for CellsN.csv"));
  }
  // Both options say what kind of thing the ID is. Without this test the second assignment below
  // would win and --session would be dropped without a word. With neither given, the kind keeps
  // its initial value, a download.
  if (parser.isSet(session) && parser.isSet(sorting))
    return fail(QStringLiteral("log export: --session and --sorting cannot be used together"));
  if (parser.isSet(session)) o.kind = ExportKind::Session;
  if (parser.isSet(sorting)) o.kind = ExportKind::Sorting;
  // The options are held by pointer so that one body serves both and the message can name the one
  // at fault. An absent option is skipped, since its empty text is no valid date; the copies made
  // afterwards then leave that field empty, for no bound on that side.
  for (const auto* opt : {&from, &to}) {
    if (!parser.isSet(*opt)) continue;
    if (!isDate(parser.value(*opt)))
      return fail(QStringLiteral("--%1: '%2' is not a date YYYY-MM-DD").arg(opt->names().first(), parser.value(*opt)));
  }
  o.from = parser.value(from).toStdString();
  o.to = parser.value(to).toStdString();
  o.text = parser.value(text).toStdString();

  // Read once for every verb that takes --model, where it is a filter for the cells lists and a
  // battery's model for the strings commands. `cells set` needs to know whether it was given at
  // all, so it gets a separate optional further down.
  o.model = parser.value(model).toStdString();
  // values() returns every occurrence in the order typed, while value() would give the last one
  // only. `--grade A --grade B` therefore ends with both in the list. The texts are not compared
  // with known grades or states here.
  for (const QString& g : parser.values(grade)) o.grades.push_back(g.toStdString());
  for (const QString& st : parser.values(state)) o.states.push_back(st.toStdString());
  // Ties each option to the field it fills, so the four limits share one conversion and one
  // message. The fields are optionals: one left empty means no limit, which is different from a
  // limit of 0.
  const struct {
    const QCommandLineOption* option;
    std::optional<double>* value;
  } numbers[] = {{&minR, &o.minR}, {&maxR, &o.maxR}, {&minCapacity, &o.minCapacity}, {&maxCapacity, &o.maxCapacity}};
  for (const auto& n : numbers) {
    if (!parser.isSet(*n.option)) continue;
    bool ok = false;
    const double v = parser.value(*n.option).toDouble(&ok);
    if (!ok || !std::isfinite(v))
      return fail(QStringLiteral("--%1: '%2' is not a number").arg(n.option->names().first(), parser.value(*n.option)));
    *n.value = v;
  }
  // Assigned only when given, so that the default column set in CliOptions is kept. Copying the
  // value unconditionally, as is done for the column names below, would replace that default with
  // an empty string.
  if (parser.isSet(sortBy)) o.sort = parser.value(sortBy).toStdString();
  o.descending = parser.isSet(descending);
  if (parser.isSet(limit)) {
    const auto n = wholeNumber(parser.value(limit), 1, std::numeric_limits<long long>::max());
    if (!n) return fail(QStringLiteral("--limit: '%1' is not a whole number from 1").arg(parser.value(limit)));
    o.limit = *n;
  }
  // The import settings are copied as plain text, and one not given becomes empty. They are not
  // checked here: whether a column exists, or a header has to be looked for, depends on the file.
  o.idColumn = parser.value(idColumn).toStdString();
  o.capacityColumn = parser.value(capacityColumn).toStdString();
  o.dcIrColumn = parser.value(dcIr).toStdString();
  o.endVoltageColumn = parser.value(endVoltage).toStdString();
  o.dateColumn = parser.value(date).toStdString();
  o.unit = parser.value(unit).toStdString();
  o.encoding = parser.value(encoding).toStdString();
  o.separator = parser.value(separator).toStdString();
  o.header = parser.value(header).toStdString();
  o.mapping = parser.value(mapping).toStdString();
  o.saveMapping = parser.value(saveMapping).toStdString();
  o.create = parser.isSet(create);
  o.dryRun = parser.isSet(dryRun);
  o.verbose = parser.isSet(verbose);
  // Either a saved mapping or both columns must be given, as an import cannot match rows to
  // batteries without the ID nor use them without the capacity. `--id 1` alone is refused, while
  // `--mapping NAME` alone is enough.
  if (o.verb == Verb::CellsImport && o.mapping.empty() && (o.idColumn.empty() || o.capacityColumn.empty()))
    return fail(QStringLiteral("cells import: give --mapping NAME, or --id COL and --capacity COL"));
  if (parser.isSet(state) && o.verb == Verb::CellsSet) {
    // --state may be repeated as a filter, but a battery can be set to one state only. The list
    // filled above already holds each occurrence, so its size shows whether the option was given
    // more than once.
    if (o.states.size() != 1) return fail(QStringLiteral("cells set: give --state once"));
    o.state = o.states.front();
  }
  // These are optionals, so an option given with an empty value differs from one left out:
  // `--location ""` holds an empty text to be written, while no --location leaves the battery's
  // location as it is. Notes and the model for `cells set` work the same way.
  if (parser.isSet(location)) o.location = parser.value(location).toStdString();
  if (parser.isSet(notes)) o.notes = parser.value(notes).toStdString();
  if (o.verb == Verb::CellsSet && parser.isSet(model)) o.setModel = o.model;
  // Has to come after the four fields are filled. It tests whether they were given, not whether
  // they hold text, so `cells set X --notes ""` is a valid request while `cells set X` is refused.
  if (o.verb == Verb::CellsSet && !o.state && !o.location && !o.notes && !o.setModel)
    return fail(QStringLiteral("cells set: say what to set: --state, --location, --notes or --model"));
  o.address = parser.value(address).toStdString();
  o.chemistry = parser.value(chemistry).toStdString();
  if (o.verb == Verb::StringsAdd) {
    // Makes --blocks required without a test of its own: when it is missing its value is empty,
    // which is not a whole number, and the same message covers both cases.
    const auto n = wholeNumber(parser.value(blocks), 1, kMaxStringBlocks);
    if (!n)
      return fail(QStringLiteral("strings add: --blocks: give the number of blocks, 1..%1").arg(kMaxStringBlocks));
    o.blocks = static_cast<int>(*n);
  }
  if (parser.isSet(nominal)) {
    bool ok = false;
    const double v = parser.value(nominal).toDouble(&ok);
    // Zero and below are refused as well as "inf" and "nan". The voltage is that of one block, not
    // of the whole string.
    if (!ok || !std::isfinite(v) || v <= 0)
      return fail(QStringLiteral("--nominal: '%1' is not a voltage above 0").arg(parser.value(nominal)));
    o.nominal = v;
  }
  if (parser.isSet(installed)) {
    // Checked for its form only; unlike the day of a replacement below, a day still to come is not
    // refused.
    if (!isDate(parser.value(installed)))
      return fail(QStringLiteral("--installed: '%1' is not a date YYYY-MM-DD").arg(parser.value(installed)));
    o.installed = parser.value(installed).toStdString();
  }
  if (o.verb == Verb::StringsReplace) {
    if (parser.isSet(battery)) {
      // Trimmed, so spaces picked up around an ID do not become part of it. An empty field stands
      // for "make the default ID", so a value of only spaces has to be an error or it would be
      // taken for that request.
      o.newBatteryId = parser.value(battery).trimmed().toStdString();
      if (o.newBatteryId.empty()) return fail(QStringLiteral("strings replace: --battery: give the new battery's ID"));
    }
    if (parser.isSet(date)) {
      // The date is parsed here rather than passed to isDate(), as the day itself is needed for
      // the comparison with today. Today is accepted and tomorrow is not, by this PC's local date.
      // When the option is absent replacedOn stays as it was, for a replacement made now.
      const QDate day = QDate::fromString(parser.value(date), QStringLiteral("yyyy-MM-dd"));
      if (!day.isValid())
        return fail(QStringLiteral("--date: '%1' is not a date YYYY-MM-DD").arg(parser.value(date)));
      if (day > QDate::currentDate())
        return fail(QStringLiteral("--date: %1 is still to come").arg(parser.value(date)));
      o.replacedOn = parser.value(date).toStdString();
    }
  }
  // The only place where the options reach the result, after every check has passed. A caller that
  // finds them set can rely on the ranges and combinations tested above.
  result.options = o;
  return result;
}

// Returned word for word from a raw string, so line breaks and columns appear as typed here. A
// closing parenthesis directly followed by a double quote would end the text early. The limits and
// defaults in it, such as 1..2000 blocks or 10 seconds, are not taken from the constants, and the
// options are not taken from the parser: a change to either has to be repeated here.
std::string helpText() {
  return R"(usage: varnodek-cli COMMAND [options]

Talks to the Varnodek battery tester over its serial line (115200 8N1), as the window does,
without a display. Data goes to standard output; progress and errors to standard error.

Commands:
  ports                     COM1..COM16: the device each maps to and what is there
                            (missing; cannot open, and why; no answer; instrument found)
  counts                    the record count of each memory A..J
  download MEMORY           download memory A..J
      -o, --output FILE     FILE.xlsx: the workbook the window saves; FILE.csv or -: CSV
                            (default: the next free DataN.xlsx in the export folder)
      --fast                end each record's read as soon as it is complete (off by
                            default: the instrument has been driven at the classic pace);
                            after two resends in a row the rest goes at the classic pace
  live                      live readings as they come, one line each
      --count N             stop after N readings (default: until Ctrl+C)
      --interval MS         time between requests, 200.. (default 1000)
      --format csv|jsonl    (default csv)
  set-clock                 set the instrument's clock to this PC's local time
  log sessions              what the measurement log holds: sessions,
  log downloads             downloads,
  log sorting               sorting sessions (newest first)
      --from DATE, --to DATE  only those started on these days (YYYY-MM-DD, local)
      --text TEXT           a memory letter, a port, a device or a cell ID
  log export ID             one download as the window exports it
      --session             ID is a session: its live readings
      --sorting             ID is a sorting session: the workbench's own export of it
      -o, --output FILE     as for download (default: DataN.xlsx, SortN.xlsx for
                            --sorting, in the export folder)

  cells list                the battery records, one line each
      --text TEXT           IDs holding TEXT;  --model TEXT  models holding TEXT
      --grade G, --state S  any of these (each may be given again); states:
                            incoming, tested, in-stock, in-pack, scrapped (or 待测,
                            已测, 库存, 已组包, 报废)
      --from DATE, --to DATE  last measured on these days
      --min-r, --max-r MOHM; --min-capacity, --max-capacity MAH
      --sort COLUMN         id, model, r, v, t, capacity, self-discharge, grade, state,
                            location, pack, measured (default id); --descending
      --limit N             the first N only
  cells show ID             the battery's row, then its whole history in time order
  cells import FILE         a capacity tester's CSV: all rows or none (exit 4 and the
                            line and column named when a cell cannot be read)
      --id COL, --capacity COL  the columns (a header text, or a number from 1)
      --unit mAh|Ah|Wh|mWh  (default: the capacity column's header says it)
      --dc-ir COL, --end-voltage COL, --date COL  optional columns
      --encoding utf-8|gb18030|utf-16, --separator comma|semicolon|tab,
      --header yes|no       (default: found from the file)
      --mapping NAME        a saved mapping;  --save-mapping NAME  keep this one
      --create              make records of unknown IDs (default: skip their rows)
      --dry-run             read and count, import nothing;  --verbose  every problem
  cells set ID...           --state S, --location TEXT, --notes TEXT, --model TEXT on
                            every ID (an ID without a record changes none of them)
  cells export [ID]         the list (the filters of cells list), or the battery's
                            history, to the next free CellsN.xlsx (--format csv:
                            CellsN.csv), or -o FILE.xlsx, FILE.csv, -

  sites list                the sites of maintenance rounds, with their strings' count
  sites add NAME            a new site;  --address TEXT, --notes TEXT
  strings list [SITE]       the strings (of one site), one line each
  strings add SITE NAME     a new string and a battery record for each of its blocks,
                            SITE-NAME-001 and on
      --blocks N            how many blocks, 1..2000 (required)
      --model TEXT, --nominal V (a block's), --chemistry TEXT, --installed DATE
  strings replace SITE/STRING BLOCK  the block taken out (its battery record 报废, its
                            history kept) and a new battery record put in its place;
                            the block's baseline starts again from its next take
      --battery ID          the new battery's ID (default: SITE-STRING-NNN-Rk, the
                            k-th replacement there)
      --model TEXT          the new battery's model (default: the old block's)
      --date DATE           the day it went in (default: now)
  rounds list [SITE/STRING] the rounds (of one string), newest first
  rounds show ID            the round's figures, then each block worst first: R, V,
                            % above its baseline and where that came from, the level
  rounds export ID -o FILE  those blocks as a table: FILE.xlsx, FILE.csv, - (CSV on
                            standard output) or, without -o, the next free RoundN.xlsx
  rounds report ID          the round's report to -o FILE.pdf (required): the string's
                            figures, the blocks as bars by level with their baselines,
                            those to check or replace, each block, the comparison with
                            the last round;  --paper a4|letter;  --operator NAME

  labels session ID         a label for each cell of the sorting session (its figures
                            there), written to -o FILE.pdf (required)
  labels pack P-0001        a label for each cell of the pack, with its group and place
  labels cells ID...        a label for each battery named, from its record
      --template NAME       a template of the labels file beside the profiles
                            ($XDG_CONFIG_HOME/varnodek/labels.json; default its first)
      --paper a4|letter     labels in rows on sheets (default: one label a page)
  report session ID         the sorting session's report to -o FILE.pdf (required): the
                            title block, R and V statistics, the grade table, the R
                            histogram by grade and every current cell
  report pack P-0001        the pack's report: its spreads of capacity and parallel R
                            against their lower bounds, the placement map, the groups,
                            each cell's figures, the cells taken out or put in since
  report cell ID            a battery's report: its record, R and capacity over time
                            and its whole history
      --paper a4|letter     (default a4);  --operator NAME  named in the title block

Several benches, one server (log, cells, report cell, labels cells, and the commands
that write to the log):
  --server URI              the PostgreSQL server: a libpq connection string or URI
                            ("host=db1 dbname=varnodek user=bench1 sslmode=require",
                            "postgresql://bench1@db1/varnodek"); default: $VARNODEK_SERVER,
                            then the window's 数据库服务器 settings. No password in it: libpq
                            takes it from ~/.pgpass, a service file or PGPASSWORD.
                            log and cells read every bench's data from it (with a bench
                            column), report cell and labels cells the battery records, or
                            this bench's own log, said in one line, when it is away; report
                            pack and session, labels pack and session, rounds, sites and
                            strings read this bench's own log; what a command wrote is
                            forwarded before it ends (at most 10 s; what stays pending is
                            said and goes later)
  --verbose                 the status bar's server line after forwarding
                            (服务器：已同步 / 服务器离线，N 条待上传 /
                            服务器：在线，N 条待上传 / the error)

Options of the commands that talk to the instrument:
  --port COMn               this port only (default: the scan of COM1..COM16)
  --device PATH             this serial device only
  --timeout S               seconds to wait for the instrument: for an answer at link-up,
                            for each reply, and for the next record (default 10)
  --no-log                  do not write to the measurement log
  --log FILE                the measurement log to use (default: the window's,
                            $XDG_DATA_HOME/varnodek/log.sqlite)
  -h, --help                this text;  --version  the program's version

Files: an output file is never overwritten: a name that exists is refused (exit 4) and
nothing is left half-written.

Exit codes:
  0  success
  1  usage: an unknown command or option, a bad memory letter or value
  2  no instrument found (or ports: none of the ports has one)
  3  the line was lost or timed out, or the instrument refused a clock step
  4  file or log error: the output cannot be written (an existing file included), or the
     log cannot be read, or holds no such ID

See varnodek-cli(1).
)";
}

}  // namespace varnodek::cli
