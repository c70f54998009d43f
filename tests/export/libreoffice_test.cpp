// The workbook as an operator sees it: LibreOffice opens it and writes every cell as shown
// (its number format applied); each must read exactly as the table's text.
#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/wait.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "export/workbook_export.h"
#include "protocol/frames.h"
#include "protocol/reply.h"
#include "protocol/value_text.h"
#include "support/sample_record.h"

namespace {

namespace fs = std::filesystem;
using namespace varnodek;

using Row = std::array<std::string, 11>;

class Table : public CellSource {
 public:
  std::vector<Row> rows;
  int rowCount() const override { return static_cast<int>(rows.size()); }
  std::string_view cell(int column, int row) const override {
    return rows[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
  }
};

Row rowOf(const RecordTexts& texts) {
  Row row;
  row[0] = texts[0];
  for (std::size_t c = 0; c < texts.size(); ++c) row[c + 1] = texts[c];
  return row;
}

// Records across every range code, both voltage flags, negative temperatures, the
// temperature no-reading blank and every verdict, as the decoders turn them into text.
Table recordTable() {
  Table t;
  t.rows.push_back(
      {" ", "编号", "日期", "时间", "内阻(mΩ)", "电压(V)", "温度(℃)", "R_FW阈值", "R_WP阈值", "V_WP阈值", "判定结果"});
  for (int n = 1; n <= 40; ++n) {
    RecordFields r = varnodek::testing::sampleRecord(n);
    r.rangeCode = static_cast<std::uint8_t>(n % 5);
    r.voltageFlag = static_cast<std::uint8_t>(n % 2);
    r.temperature =
        n % 7 == 0 ? kRawTemperatureNoReading : static_cast<std::uint16_t>(n % 3 == 0 ? 65536 - 20 * n : 5 * n);
    r.verdict = static_cast<std::uint8_t>(n % 5);
    r.hour = static_cast<std::uint8_t>(n % 24);
    r.minute = static_cast<std::uint8_t>(59 - n);
    r.month = static_cast<std::uint8_t>(1 + n % 12);
    r.day = static_cast<std::uint8_t>(1 + n % 28);
    const auto bytes = encodeRecordReply(kDeviceAddr, r);
    RxBuffer RxBuf{};
    if (!takeIn(RxBuf, bytes.data(), bytes.size())) continue;
    t.rows.push_back(rowOf(recordCellTexts(RxBuf)));
  }
  Row blank;
  blank.fill(" ");
  t.rows.push_back(blank);
  return t;
}

std::string findSoffice() {
  for (const char* p : {"/usr/bin/soffice", "/usr/lib/libreoffice/program/soffice"})
    if (fs::exists(p)) return p;
  return {};
}

// Tab-separated, fields with a tab or a quote in double quotes.
std::vector<std::vector<std::string>> readCsv(const fs::path& path) {
  std::ifstream in(path);
  std::vector<std::vector<std::string>> rows;
  std::string line;
  while (std::getline(in, line)) {
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
      const char c = line[i];
      if (quoted && c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
        fields.back() += '"';
        ++i;
      } else if (c == '"') {
        quoted = !quoted;
      } else if (c == '\t' && !quoted) {
        fields.emplace_back();
      } else {
        fields.back() += c;
      }
    }
    rows.push_back(std::move(fields));
  }
  return rows;
}

TEST(LibreOffice, ShowsEveryCellAsTheTableWritesIt) {
  const std::string soffice = findSoffice();
  if (soffice.empty()) GTEST_SKIP() << "LibreOffice is not installed";

  const fs::path dir = fs::temp_directory_path() / ("varnodek-lo-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  const Table table = recordTable();
  const ExportResult saved = SaveDateToExcel(table, dir / "Varnodek");
  ASSERT_TRUE(saved.ok) << saved.error;

  // Its own profile folder, so a desktop session's LibreOffice is neither used nor disturbed.
  // The filter's ninth option writes cells as shown.
  const std::string cmd =
      soffice + " -env:UserInstallation=file://" + (dir / "profile").string() +
      " --headless --convert-to 'csv:Text - txt - csv (StarCalc):9,34,76,1,,0,false,true,true,false'" + " --outdir " +
      (dir / "csv").string() + " " + saved.path.string() + " >/dev/null 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  const auto shown = readCsv(dir / "csv" / "Data1.csv");

  // The closing row of blanks is empty cells, which end the sheet before it.
  ASSERT_EQ(shown.size(), table.rows.size() - 1);
  for (std::size_t r = 0; r < table.rows.size(); ++r) {
    for (std::size_t c = 1; c <= 10; ++c) {
      const std::string& text = table.rows[r][c];
      const std::string want = text.find_first_not_of(' ') == std::string::npos ? std::string() : text;
      const std::string got = r < shown.size() && c - 1 < shown[r].size() ? shown[r][c - 1] : std::string();
      EXPECT_EQ(got, want) << "row " << r << " column " << c;
    }
  }
  fs::remove_all(dir);
}

}  // namespace
