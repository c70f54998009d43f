// varnodek-cli's command line: the verbs, the options every verb shares and those of
// each, checked into one plain struct, or a usage error naming what was wrong.
#pragma once

#include <QStringList>
#include <optional>
#include <string>
#include <vector>

namespace varnodek::cli {

// The exit codes, documented in --help, the man page and the README.
inline constexpr int kExitOk = 0;
inline constexpr int kExitUsage = 1;
inline constexpr int kExitNoInstrument = 2;
inline constexpr int kExitLine = 3;
inline constexpr int kExitFile = 4;

inline constexpr int kDefaultTimeoutS = 10;
inline constexpr int kMaxTimeoutS = 86400;
inline constexpr int kDefaultLiveIntervalMs = 1000;
// A live reply needs its own wire time and the 120 ms silence before the next poll.
inline constexpr int kMinLiveIntervalMs = 200;
inline constexpr int kMaxLiveIntervalMs = 3'600'000;

enum class Verb {
  Ports,
  Counts,
  Download,
  Live,
  SetClock,
  LogSessions,
  LogDownloads,
  LogSorting,
  LogExport,
  CellsList,
  CellsShow,
  CellsImport,
  CellsSet,
  CellsExport,
  SitesList,
  SitesAdd,
  StringsList,
  StringsAdd,
  StringsReplace,
  RoundsList,
  RoundsShow,
  RoundsExport,
  RoundsReport,
  LabelsSession,
  LabelsPack,
  LabelsCells,
  ReportSession,
  ReportPack,
  ReportCell,
};
enum class LiveFormat { Csv, Jsonl };
enum class ExportKind { Download, Session, Sorting };

struct CliOptions {
  Verb verb = Verb::Ports;
  // Where the instrument is: a slot 1..16, a device path, or neither (the scan).
  std::optional<int> slot;
  std::string device;
  int timeoutS = kDefaultTimeoutS;
  bool noLog = false;
  std::string logPath;  // empty: the window's log

  int memory = -1;     // download: 0..9
  std::string output;  // -o: a path, "-" for standard output, empty for DataN.xlsx
  bool fast = false;

  std::optional<long long> count;  // live
  int intervalMs = kDefaultLiveIntervalMs;
  LiveFormat format = LiveFormat::Csv;

  long long id = 0;  // log export
  ExportKind kind = ExportKind::Download;
  std::string from, to, text;  // log lists: YYYY-MM-DD, and the window's filter text

  // cells: the IDs (show, set, export of a history), the list's filters and sort.
  std::vector<std::string> cellIds;
  std::string model;
  std::vector<std::string> grades;
  std::vector<std::string> states;  // as given; checked by the verb
  std::optional<double> minR, maxR, minCapacity, maxCapacity;
  std::string sort = "id";
  bool descending = false;
  std::optional<long long> limit;
  // cells import: the file, its mapping (a saved one, or columns given), and what to do.
  std::string file;
  std::string mapping, saveMapping;
  std::string idColumn, capacityColumn, dcIrColumn, endVoltageColumn, dateColumn;
  std::string unit, encoding, separator, header;
  bool create = false;
  bool dryRun = false;
  bool verbose = false;
  bool numberedCsv = false;  // cells export --format csv: CellsN.csv
  // cells set
  std::optional<std::string> state, location, notes, setModel;

  // sites, strings, rounds: a site's or a string's name, SITE/STRING for rounds list, a
  // round's ID (in id), and what a new site or string holds.
  std::string siteName, stringName;
  std::string address;
  int blocks = 0;
  std::optional<double> nominal;
  std::string chemistry, installed;
  // strings replace: the block's position, the new battery's ID (empty: the store's next),
  // its model (empty: the old block's) and the day it went in (empty: now).
  int position = 0;
  std::string newBatteryId;
  std::string replacedOn;

  // labels: the session (in id), the pack (in id) or the cells (in cellIds); the template's
  // name (empty: the file's first) and the paper for sheets (empty: one label a page).
  std::string templateName;
  std::string paper;
  // report session, rounds report: the operator named in its title block.
  std::string operatorName;

  // --server: the server to read from and forward to (empty: VARNODEK_SERVER, then the settings).
  std::string server;
};

struct ParsedCommandLine {
  std::optional<CliOptions> options;
  bool help = false;     // print helpText, exit 0
  bool version = false;  // print the version, exit 0
  std::string error;     // a usage error: one line
};

ParsedCommandLine parseCommandLine(const QStringList& arguments);

// The verbs that read every bench's rows from a server (log, cells), and those whose writes
// to the bench's log are forwarded to it: they take --server and --verbose.
bool usesServer(Verb verb);

// The verbs that paint pages (labels, reports), which need Qt Gui.
inline bool paintsPages(Verb verb) {
  return verb == Verb::LabelsSession || verb == Verb::LabelsPack || verb == Verb::LabelsCells ||
         verb == Verb::ReportSession || verb == Verb::ReportPack || verb == Verb::ReportCell ||
         verb == Verb::RoundsReport;
}

std::string helpText();

}  // namespace varnodek::cli
