// The session's sheets, built from the column lists in session_tables.h: typed numbers in a
// cells sheet, the statistics and the profile in a summary sheet, the pack's groups; saved
// as numbered SortN.xlsx / SortN.csv / PackN.csv, never overwriting (the export's rules).
#include <QDateTime>
#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <span>

#include "export/csv_export.h"
#include "export/workbook_export.h"
#include "protocol/value_text.h"
#include "workbench/session_tables.h"

namespace varnodek {

namespace {

// Turns a sorting session into tables of text and hands them to the workbook and CSV writers.
// Headers come from the column lists while rows are filled by position, so the texts pushed into a
// row must follow the order of its lists. sessionSheets builds the tables of one session,
// sheetSpecs points into them, and the save functions keep the tables alive until the writer
// returns. exportOf builds the same input from a stored session, so an earlier session can be
// saved through the same functions.
constexpr const char* kSessionBaseName = "Sort";
constexpr const char* kPackBaseName = "Pack";

// The sheets' texts in the language the window shows, so a workbook reads as the table did.
struct WorkbenchExport {
  Q_DECLARE_TR_FUNCTIONS(WorkbenchExport)
};

// Looks the text up in the WorkbenchExport context. The literals passed here are wrapped in
// QT_TRANSLATE_NOOP with that same context, because Qt's extraction tool cannot see a text that
// reaches tr() through a variable. A text without a translation comes back as written.
std::string tx(const char* source) { return WorkbenchExport::tr(source).toStdString(); }

// Rounds to the given number of decimals and pads with zeros: fixed(25.3, 3) gives "25.300". The
// decimal mark follows the C locale of the process.
std::string fixed(double v, int decimals) {
  // Room for 63 characters and the terminator; snprintf cuts a longer number short instead of
  // writing past the end.
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
  return buf;
}

// Formats in the machine's own time zone. The format is Qt's and must be Latin-1; "yy-M-d" does
// not pad, so a day in June reads like 26-6-1.
std::string localText(log::TimeMs ms, const char* format) {
  return QDateTime::fromMSecsSinceEpoch(ms).toString(QString::fromLatin1(format)).toStdString();
}

// The row-number column, then the headers of each list in turn.
TextTable::Row headerOf(std::initializer_list<std::span<const SessionColumn>> lists) {
  // The row-number column is headed by a single space and is the column that exported() leaves
  // out.
  TextTable::Row header{" "};
  for (const auto& columns : lists)
    for (const SessionColumn& c : columns) header.push_back(tx(c.header));
  return header;
}

// A capture's texts under kCaptureColumns, after its row number.
TextTable::Row captureTexts(int number, const std::string& cellId, log::TimeMs capturedMs, double r, double v,
                            const std::optional<double>& t, int verdict, const std::string& grade) {
  // Date and time are two columns made from the same stamp. An unknown temperature becomes an
  // empty text, so it cannot be taken for a reading of 0.0.
  return {std::to_string(number), cellId, localText(capturedMs, "yy-M-d"), localText(capturedMs, "H:m:s"),
          fixed(r, 3), fixed(v, 3), t ? fixed(*t, 1) : std::string(), verdictText(verdict), grade};
}

std::string modeText(bool manual) {
  return manual ? tx(QT_TRANSLATE_NOOP("WorkbenchExport", "手动")) : tx(QT_TRANSLATE_NOOP("WorkbenchExport", "自动"));
}

// Starts at column 1 to leave out the row numbers in column 0: a table of six columns gives {1,
// 5}. Every table exported through this needs a column 0 that may be dropped.
ColumnRange exported(const TextTable& t) { return {1, t.columnCount() - 1}; }

}  // namespace

// Numbers the cells from 1 in the order of the vector and extends each row of captureTexts with
// the texts for kCellColumns.
TextTable sessionCellsTable(const std::vector<WorkbenchCell>& cells) {
  TextTable t(headerOf({kCaptureColumns, kCellColumns}));
  int n = 0;
  for (const auto& c : cells) {
    TextTable::Row row = captureTexts(++n, c.cellId, c.capturedMs, c.resistanceMilliohm, c.voltageVolt,
                                      c.temperatureCelsius, c.instrumentVerdict, c.grade);
    // The order here must be that of kCellColumns. A cell that is no outlier gets an empty text,
    // so the marked ones stand out.
    row.insert(row.end(), {std::to_string(c.retests), c.outlier ? tx(QT_TRANSLATE_NOOP("WorkbenchExport", "是")) : "",
                           modeText(c.manual)});
    t.addRow(std::move(row));
  }
  return t;
}

// Stacks three blocks under one header: the statistics, the share of each grade, and the limits of
// the profile's bins. Each filled row starts with an empty text, since exported() drops column 0.
TextTable sessionSummaryTable(const QString& name, const sorting::GradeProfile& profile,
                              const WorkbenchStatistics& s) {
  const auto w = [](const char* source) { return tx(source); };
  // Seven columns because the bins block needs them: the dropped one, name, colour and four
  // limits. The last three have no header here and get their titles from the row above the bins.
  TextTable t({" ", w(QT_TRANSLATE_NOOP("WorkbenchExport", "项目")), w(QT_TRANSLATE_NOOP("WorkbenchExport", "内阻(mΩ)")),
               w(QT_TRANSLATE_NOOP("WorkbenchExport", "电压(V)")), "", "", ""});
  const auto opt = [](const std::optional<double>& v, int d) { return v ? fixed(*v, d) : std::string(); };
  t.addRow({"", w(QT_TRANSLATE_NOOP("WorkbenchExport", "会话")), name.toStdString()});
  t.addRow({"", w(QT_TRANSLATE_NOOP("WorkbenchExport", "分选方案")), profile.name});
  t.addRow({"", w(QT_TRANSLATE_NOOP("WorkbenchExport", "电池数")), std::to_string(s.resistance.count)});
  // Without cells the mean, limits and range are left blank, while the count still shows 0. The
  // resistance count decides for the voltage too, so both summaries must cover the same cells.
  const bool any = s.resistance.count > 0;
  t.addRow({"", w(QT_TRANSLATE_NOOP("WorkbenchExport", "平均值")), any ? fixed(s.resistance.mean, 3) : "",
            any ? fixed(s.voltage.mean, 4) : ""});
  // The standard deviation has its own test because it is optional in the summary and may be
  // unknown even when there are cells.
  t.addRow({"", w(QT_TRANSLATE_NOOP("WorkbenchExport", "标准差")), opt(s.resistance.sampleSd, 3),
            opt(s.voltage.sampleSd, 4)});
  t.addRow({"", w(QT_TRANSLATE_NOOP("WorkbenchExport", "最小值")), any ? fixed(s.resistance.min, 3) : "",
            any ? fixed(s.voltage.min, 3) : ""});
  t.addRow({"", w(QT_TRANSLATE_NOOP("WorkbenchExport", "最大值")), any ? fixed(s.resistance.max, 3) : "",
            any ? fixed(s.voltage.max, 3) : ""});
  t.addRow({"", w(QT_TRANSLATE_NOOP("WorkbenchExport", "极差")), any ? fixed(s.resistance.range, 3) : "",
            any ? fixed(s.voltage.range, 3) : ""});
  t.addRow({});
  t.addRow({"", w(QT_TRANSLATE_NOOP("WorkbenchExport", "等级")), w(QT_TRANSLATE_NOOP("WorkbenchExport", "数量")),
            w(QT_TRANSLATE_NOOP("WorkbenchExport", "占比(%)"))});
  // The share is a fraction: 0.25 is written as 25.0. Each grade is rounded by itself, so three
  // equal thirds show 33.3 each and add up to 99.9.
  for (const auto& g : s.grades) t.addRow({"", g.grade, std::to_string(g.count), fixed(g.share * 100, 1)});
  t.addRow({});
  t.addRow({"", w(QT_TRANSLATE_NOOP("WorkbenchExport", "等级")), w(QT_TRANSLATE_NOOP("WorkbenchExport", "颜色")),
            w(QT_TRANSLATE_NOOP("WorkbenchExport", "内阻下限(mΩ)")), w(QT_TRANSLATE_NOOP("WorkbenchExport", "内阻上限(mΩ)")),
            w(QT_TRANSLATE_NOOP("WorkbenchExport", "电压下限(V)")), w(QT_TRANSLATE_NOOP("WorkbenchExport", "电压上限(V)"))});
  for (const auto& b : profile.bins) {
    // Only the lower resistance limit is optional; a bin without one shows a blank, not 0.000.
    t.addRow({"", b.name, b.colour, b.minResistanceMilliohm ? fixed(*b.minResistanceMilliohm, 3) : "",
              fixed(b.maxResistanceMilliohm, 3), fixed(b.minVoltageVolt, 3), fixed(b.maxVoltageVolt, 3)});
  }
  return t;
}

TextTable packGroupsTable(const log::PackRecord& pack) {
  TextTable t(headerOf({kPackColumns}));
  int n = 0;
  for (const auto& c : pack.cells) {
    t.addRow({std::to_string(++n), std::to_string(c.group), std::to_string(c.position), c.cellId,
              fixed(c.resistanceMilliohm, 3), fixed(c.voltageVolt, 3)});
  }
  return t;
}

namespace {

// Compares as QString so that case is ignored for Unicode letters, not just ASCII. An empty part
// is found in every text, so the caller tests for that first.
bool containsNoCase(const std::string& text, const std::string& part) {
  return QString::fromStdString(text).contains(QString::fromStdString(part), Qt::CaseInsensitive);
}

// The first match wins: a retest that was itself retested later shows as replaced, and a capture
// taken back shows as removed whatever else happened to it.
std::string fateOf(const log::CaptureRow& c) {
  if (c.removed) return tx(QT_TRANSLATE_NOOP("WorkbenchExport", "已撤销"));
  if (c.replaced) return tx(QT_TRANSLATE_NOOP("WorkbenchExport", "已被复测"));
  if (c.replaces) return tx(QT_TRANSLATE_NOOP("WorkbenchExport", "复测"));
  return {};
}

}  // namespace

TextTable captureHistoryTable(const std::vector<log::CaptureRow>& captures, const std::string& cellIdText) {
  // The filter applies only if at least one capture matches. An empty text or one that matches
  // nothing leaves the whole history in the table.
  const bool any = !cellIdText.empty() && std::any_of(captures.begin(), captures.end(), [&](const log::CaptureRow& c) {
    return containsNoCase(c.capture.cellId, cellIdText);
  });
  TextTable t(headerOf({kCaptureColumns, kCaptureHistoryColumns}));
  int n = 0;
  for (const log::CaptureRow& row : captures) {
    // Counted before the filter, so a capture keeps its number in the full history: if only the
    // third of three matches, its row is numbered 3.
    ++n;
    if (any && !containsNoCase(row.capture.cellId, cellIdText)) continue;
    const log::Capture& c = row.capture;
    TextTable::Row texts = captureTexts(n, c.cellId, c.capturedMs, c.resistanceMilliohm, c.voltageVolt,
                                        c.temperatureCelsius, c.instrumentVerdict, c.grade);
    texts.insert(texts.end(), {modeText(c.manual), fateOf(row)});
    t.addRow(std::move(texts));
  }
  return t;
}

// Writes one row per cell and repeats the pack's time and shape on each. The numbering runs on
// across packs: packs of 4 and 6 cells give rows 1 to 10, and a pack without cells gives none.
TextTable packHistoryTable(const std::vector<log::PackRow>& packs) {
  TextTable t(headerOf({kPackHistoryColumns}));
  int n = 0;
  for (const log::PackRow& p : packs) {
    const std::string made = localText(p.pack.madeMs, "yy-M-d H:mm");
    const std::string shape = std::to_string(p.pack.series) + "S" + std::to_string(p.pack.parallel) + "P";
    for (const auto& c : p.pack.cells)
      t.addRow({std::to_string(++n), made, shape, std::to_string(c.group), std::to_string(c.position), c.cellId,
                fixed(c.resistanceMilliohm, 3), fixed(c.voltageVolt, 3)});
  }
  return t;
}

std::optional<SessionExport> exportOf(const StoredSortSession& stored) {
  // The summary sheet and the statistics both need the profile, so a session stored without one
  // cannot be exported.
  if (!stored.profile) return std::nullopt;
  SessionExport e;
  e.name = QString::fromStdString(stored.row.name);
  e.profile = *stored.profile;
  e.cells = stored.replayed.cells;
  e.statistics = sessionStatistics(e.profile, e.cells);
  // Only the first stored pack is considered, and only while it still matches the replayed cells;
  // otherwise the export has no pack and no groups sheet.
  if (!stored.packs.empty() && packMatches(stored.packs.front().pack, e.cells)) e.pack = stored.packs.front().pack;
  return e;
}

std::vector<SessionSheet> sessionSheets(const SessionExport& session) {
  std::vector<SessionSheet> sheets;
  sheets.push_back({tx(QT_TRANSLATE_NOOP("WorkbenchExport", "电池")), sessionCellsTable(session.cells)});
  sheets.push_back({tx(QT_TRANSLATE_NOOP("WorkbenchExport", "统计")),
                    sessionSummaryTable(session.name, session.profile, session.statistics)});
  if (session.pack) sheets.push_back({tx(QT_TRANSLATE_NOOP("WorkbenchExport", "分组")), packGroupsTable(*session.pack)});
  return sheets;
}

// The specs hold pointers to the tables inside sheets, so the vector must outlive them and must
// not grow or be reordered meanwhile.
std::vector<SheetSpec> sheetSpecs(const std::vector<SessionSheet>& sheets) {
  std::vector<SheetSpec> specs;
  for (const SessionSheet& s : sheets) specs.push_back({s.name, &s.table, exported(s.table)});
  return specs;
}

namespace {

// Keeps the sheets in a local variable for the whole call of save, because the specs passed to it
// point into them.
template <typename Save>
ExportResult withSheets(const SessionExport& session, Save save) {
  const std::vector<SessionSheet> sheets = sessionSheets(session);
  return save(sheetSpecs(sheets));
}

}  // namespace

ExportResult saveSessionWorkbook(const SessionExport& session, const std::filesystem::path& folder) {
  return withSheets(session, [&](const std::vector<SheetSpec>& s) { return SaveWorkbook(s, folder, kSessionBaseName); });
}

ExportResult saveSessionWorkbookAt(const SessionExport& session, const std::filesystem::path& file) {
  return withSheets(session, [&](const std::vector<SheetSpec>& s) { return SaveWorkbookToPath(s, file); });
}

// A CSV file holds one table, so only the cells are written; the statistics and the groups are
// left to the workbook.
ExportResult saveSessionCsv(const SessionExport& session, const std::filesystem::path& folder) {
  const TextTable cells = sessionCellsTable(session.cells);
  return SaveTableCsv(cells, exported(cells), folder, kSessionBaseName);
}

ExportResult saveSessionCsvAt(const SessionExport& session, const std::filesystem::path& file) {
  const TextTable cells = sessionCellsTable(session.cells);
  return SaveTableCsvToPath(cells, exported(cells), file);
}

ExportResult savePackCsv(const log::PackRecord& pack, const std::filesystem::path& folder) {
  const TextTable groups = packGroupsTable(pack);
  return SaveTableCsv(groups, exported(groups), folder, kPackBaseName);
}

}  // namespace varnodek
