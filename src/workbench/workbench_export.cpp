// The session's workbook: a cells sheet with typed numbers and a summary sheet with the
// statistics and the profile; numbered SortN.xlsx, never overwriting (the export's rules).
#include <QDateTime>
#include <cmath>
#include <cstdio>

#include "export/csv_export.h"
#include "export/workbook_export.h"
#include "table/text_table.h"
#include "workbench/session_tables.h"
#include "workbench/workbench_controller.h"

namespace varnodek {

namespace {

constexpr const char* kBaseName = "Sort";

std::string fixed(double v, int decimals) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
  return buf;
}

std::string localText(log::TimeMs ms, const char* format) {
  return QDateTime::fromMSecsSinceEpoch(ms).toString(QString::fromLatin1(format)).toStdString();
}

std::string verdictText(int verdict) {
  switch (verdict) {
    case 1: return "PASS";
    case 2: return "WARNING";
    case 3: return "FAIL";
    default: return "";
  }
}

}  // namespace

// The session's cells as the workbench table shows them, numbered from 1 in column 0.
TextTable sessionCellsTable(const std::vector<WorkbenchCell>& cells) {
  TextTable t({" ", "电池编号", "日期", "时间", "内阻(mΩ)", "电压(V)", "温度(℃)", "仪器判定", "等级", "复测次数", "离群"});
  int n = 0;
  for (const auto& c : cells) {
    t.addRow({std::to_string(++n), c.cellId, localText(c.capturedMs, "yy-M-d"), localText(c.capturedMs, "H:m:s"),
              fixed(c.resistanceMilliohm, 3), fixed(c.voltageVolt, 3),
              c.temperatureCelsius ? fixed(*c.temperatureCelsius, 1) : std::string(), verdictText(c.instrumentVerdict),
              c.grade, std::to_string(c.retests), c.outlier ? "是" : ""});
  }
  return t;
}

TextTable sessionSummaryTable(const QString& name, const sorting::GradeProfile& profile,
                              const WorkbenchStatistics& s) {
  TextTable t({" ", "项目", "内阻(mΩ)", "电压(V)", "", "", ""});
  const auto opt = [](const std::optional<double>& v, int d) { return v ? fixed(*v, d) : std::string(); };
  t.addRow({"", "会话", name.toStdString()});
  t.addRow({"", "分选方案", profile.name});
  t.addRow({"", "电池数", std::to_string(s.resistance.count)});
  const bool any = s.resistance.count > 0;
  t.addRow({"", "平均值", any ? fixed(s.resistance.mean, 3) : "", any ? fixed(s.voltage.mean, 4) : ""});
  t.addRow({"", "标准差", opt(s.resistance.sampleSd, 3), opt(s.voltage.sampleSd, 4)});
  t.addRow({"", "最小值", any ? fixed(s.resistance.min, 3) : "", any ? fixed(s.voltage.min, 3) : ""});
  t.addRow({"", "最大值", any ? fixed(s.resistance.max, 3) : "", any ? fixed(s.voltage.max, 3) : ""});
  t.addRow({"", "极差", any ? fixed(s.resistance.range, 3) : "", any ? fixed(s.voltage.range, 3) : ""});
  t.addRow({});
  t.addRow({"", "等级", "数量", "占比(%)"});
  for (const auto& g : s.grades) t.addRow({"", g.grade, std::to_string(g.count), fixed(g.share * 100, 1)});
  t.addRow({});
  t.addRow({"", "等级", "颜色", "内阻下限(mΩ)", "内阻上限(mΩ)", "电压下限(V)", "电压上限(V)"});
  for (const auto& b : profile.bins) {
    t.addRow({"", b.name, b.colour, b.minResistanceMilliohm ? fixed(*b.minResistanceMilliohm, 3) : "",
              fixed(b.maxResistanceMilliohm, 3), fixed(b.minVoltageVolt, 3), fixed(b.maxVoltageVolt, 3)});
  }
  return t;
}

TextTable packGroupsTable(const log::PackRecord& pack) {
  TextTable t({" ", "组", "位置", "电池编号", "内阻(mΩ)", "电压(V)"});
  int n = 0;
  for (const auto& c : pack.cells) {
    t.addRow({std::to_string(++n), std::to_string(c.group), std::to_string(c.position), c.cellId,
              fixed(c.resistanceMilliohm, 3), fixed(c.voltageVolt, 3)});
  }
  return t;
}

ExportResult WorkbenchController::exportWorkbook(const std::filesystem::path& folder) const {
  const TextTable cells = sessionCellsTable(cells_);
  const TextTable summary = sessionSummaryTable(name_, profile_, statistics_);
  const TextTable groups = pack_ ? packGroupsTable(*pack_) : TextTable();
  std::vector<SheetSpec> sheets = {{"电池", &cells, {1, cells.columnCount() - 1}},
                                   {"统计", &summary, {1, summary.columnCount() - 1}}};
  if (pack_) sheets.push_back({"分组", &groups, {1, groups.columnCount() - 1}});
  return SaveWorkbook(sheets, folder, kBaseName);
}

ExportResult WorkbenchController::exportPackCsv(const std::filesystem::path& folder) const {
  if (!pack_) return {false, folder, "no pack"};
  const TextTable groups = packGroupsTable(*pack_);
  return SaveTableCsv(groups, {1, groups.columnCount() - 1}, folder, "Pack");
}

ExportResult WorkbenchController::exportCsv(const std::filesystem::path& folder) const {
  const TextTable cells = sessionCellsTable(cells_);
  return SaveTableCsv(cells, {1, cells.columnCount() - 1}, folder, kBaseName);
}

}  // namespace varnodek
