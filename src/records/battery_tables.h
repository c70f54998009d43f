// The battery records as tables of texts: the list and one battery's history, the one table of
// each shared by the window, its export (CellsN.xlsx / .csv) and varnodek-cli. Column 0 is the
// row number; files hold columns 1 on. Texts in the language the program shows.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "export/cell_source.h"
#include "log/battery_records.h"
#include "table/text_table.h"

namespace varnodek::records {

// 待测, 已测, 库存, 已组包, 报废 (translated).
std::string stateText(log::BatteryState state);
// A state from its text in either language or its word for the command line (incoming, tested,
// in-stock, in-pack, scrapped); nothing for anything else.
std::optional<log::BatteryState> stateFromText(std::string_view text);
const char* stateWord(log::BatteryState state);
// A combined grade as shown: the pending grade (待定) translated, a bin's name as it is.
std::string gradeText(const std::string& grade);

// 编号, 型号, 内阻(mΩ), 电压(V), 温度(℃), 容量(mAh), 自放电(mV/天), 等级, 状态, 位置, 电池组, 最后测量
// withBench: a 工作台 column last, the bench of each battery's latest capture (a server's list).
TextTable batteryListTable(const std::vector<log::BatterySummary>& batteries, bool withBench = false);
// 时间, 事件, 来源, 内阻(mΩ), 电压(V), 温度(℃), 容量(mAh), 自放电(mV/天), 等级, 说明
// withBench: a 工作台 column after 来源, where each event happened (a server's history).
TextTable batteryHistoryTable(const std::vector<log::BatteryEvent>& events, bool withBench = false);

inline ColumnRange exportedColumns(const TextTable& table) { return {1, table.columnCount() - 1}; }

// The base name of the numbered files: Cells1.xlsx, Cells2.csv ...
inline constexpr const char* kCellsBaseName = "Cells";

}  // namespace varnodek::records
