// The one sorting-session table: the sheets every export of a session writes (the
// workbench's, the log window's, varnodek-cli's): 电池 (the current cells), 统计 (the
// statistics and the profile) and, with a pack that still matches its cells, 分组. Each
// sheet's columns are listed once below with their kind, so a rule for a kind of column
// (IDs stay text, say) is added in one place.
#pragma once

#include <QCoreApplication>
#include <QString>
#include <filesystem>
#include <vector>

#include "export/file_publish.h"
#include "export/workbook_export.h"
#include "sorting/grading.h"
#include "table/text_table.h"
#include "workbench/sort_session.h"
#include "workbench/workbench_view.h"

namespace varnodek {

// What a column holds, for the rules of the files it goes into.
enum class ColumnKind { kId, kText, kDate, kTime, kNumber, kCount };

struct SessionColumn {
  const char* header;  // Chinese source, context WorkbenchExport
  ColumnKind kind;
};

// What every listing of a capture starts with.
inline constexpr SessionColumn kCaptureColumns[] = {
    {QT_TRANSLATE_NOOP("WorkbenchExport", "电池编号"), ColumnKind::kId},
    {QT_TRANSLATE_NOOP("WorkbenchExport", "日期"), ColumnKind::kDate},
    {QT_TRANSLATE_NOOP("WorkbenchExport", "时间"), ColumnKind::kTime},
    {QT_TRANSLATE_NOOP("WorkbenchExport", "内阻(mΩ)"), ColumnKind::kNumber},
    {QT_TRANSLATE_NOOP("WorkbenchExport", "电压(V)"), ColumnKind::kNumber},
    {QT_TRANSLATE_NOOP("WorkbenchExport", "温度(℃)"), ColumnKind::kNumber},
    {QT_TRANSLATE_NOOP("WorkbenchExport", "仪器判定"), ColumnKind::kText},
    {QT_TRANSLATE_NOOP("WorkbenchExport", "等级"), ColumnKind::kText},
};

// The cells sheet: kCaptureColumns, then these (the row number before them is not exported).
inline constexpr SessionColumn kCellColumns[] = {
    {QT_TRANSLATE_NOOP("WorkbenchExport", "复测次数"), ColumnKind::kCount},
    {QT_TRANSLATE_NOOP("WorkbenchExport", "离群"), ColumnKind::kText},
    {QT_TRANSLATE_NOOP("WorkbenchExport", "方式"), ColumnKind::kText},
};

// Every capture of a session as the log window lists it: kCaptureColumns, then how it was
// taken and what became of it (a retest, retested later, taken back).
inline constexpr SessionColumn kCaptureHistoryColumns[] = {
    {QT_TRANSLATE_NOOP("WorkbenchExport", "方式"), ColumnKind::kText},
    {QT_TRANSLATE_NOOP("WorkbenchExport", "记录"), ColumnKind::kText},
};

// The pack sheet's columns (also PackN.csv).
inline constexpr SessionColumn kPackColumns[] = {
    {QT_TRANSLATE_NOOP("WorkbenchExport", "组"), ColumnKind::kCount},
    {QT_TRANSLATE_NOOP("WorkbenchExport", "位置"), ColumnKind::kCount},
    {QT_TRANSLATE_NOOP("WorkbenchExport", "电池编号"), ColumnKind::kId},
    {QT_TRANSLATE_NOOP("WorkbenchExport", "内阻(mΩ)"), ColumnKind::kNumber},
    {QT_TRANSLATE_NOOP("WorkbenchExport", "电压(V)"), ColumnKind::kNumber},
};

// A session's packs as the log window lists them: one row a cell, newest pack first.
inline constexpr SessionColumn kPackHistoryColumns[] = {
    {QT_TRANSLATE_NOOP("WorkbenchExport", "组包时间"), ColumnKind::kTime},
    {QT_TRANSLATE_NOOP("WorkbenchExport", "串并"), ColumnKind::kText},
    {QT_TRANSLATE_NOOP("WorkbenchExport", "组"), ColumnKind::kCount},
    {QT_TRANSLATE_NOOP("WorkbenchExport", "位置"), ColumnKind::kCount},
    {QT_TRANSLATE_NOOP("WorkbenchExport", "电池编号"), ColumnKind::kId},
    {QT_TRANSLATE_NOOP("WorkbenchExport", "内阻(mΩ)"), ColumnKind::kNumber},
    {QT_TRANSLATE_NOOP("WorkbenchExport", "电压(V)"), ColumnKind::kNumber},
};

// A session as its exports show it.
struct SessionExport {
  QString name;
  sorting::GradeProfile profile;
  std::vector<WorkbenchCell> cells;  // current, outlier marks set
  WorkbenchStatistics statistics;
  std::optional<log::PackRecord> pack;  // only a pack that still matches the cells
};

// Column 0 of each table is the row number; the files hold columns 1 on.
TextTable sessionCellsTable(const std::vector<WorkbenchCell>& cells);
TextTable sessionSummaryTable(const QString& name, const sorting::GradeProfile& profile,
                              const WorkbenchStatistics& statistics);
TextTable packGroupsTable(const log::PackRecord& pack);

// Every capture in the order taken; with a text, only those whose cell ID holds it (any
// case), unless none does.
TextTable captureHistoryTable(const std::vector<log::CaptureRow>& captures, const std::string& cellIdText = {});
TextTable packHistoryTable(const std::vector<log::PackRow>& packs);

// A stored session as its exports show it: its current cells, and its newest pack while
// that still matches them. Nothing when its profile no longer parses.
std::optional<SessionExport> exportOf(const StoredSortSession& session);

struct SessionSheet {
  std::string name;
  TextTable table;
};
// 电池, 统计, and 分组 when the session has a pack, in this order.
std::vector<SessionSheet> sessionSheets(const SessionExport& session);
// The sheets as the workbook export takes them (columns 1 on); they point into `sheets`.
std::vector<SheetSpec> sheetSpecs(const std::vector<SessionSheet>& sheets);

// The sheets as the smallest free folder/SortN.xlsx, or as a new file at exactly `file`.
ExportResult saveSessionWorkbook(const SessionExport& session, const std::filesystem::path& folder);
ExportResult saveSessionWorkbookAt(const SessionExport& session, const std::filesystem::path& file);
// The cells sheet as SortN.csv, or as a new file at exactly `file`.
ExportResult saveSessionCsv(const SessionExport& session, const std::filesystem::path& folder);
ExportResult saveSessionCsvAt(const SessionExport& session, const std::filesystem::path& file);
// The pack's groups as the smallest free folder/PackN.csv.
ExportResult savePackCsv(const log::PackRecord& pack, const std::filesystem::path& folder);

}  // namespace varnodek
