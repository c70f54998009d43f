// The 组包 dialog over the battery records, offscreen on a real log: a 4S3P pack built on
// capacity and resistance from the cells in stock, kept (its cells 已组包), its placement map
// drawn, printed to a PDF and exported, opened again by its ID, a cell replaced by the best
// ranked spare and another taken out; the kept pack's labels saved, printed and scanned back.
#include "ui/battery_pack_dialog.h"

#include <gtest/gtest.h>

#include <QPrinter>
#include <QTableWidget>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <random>

#include "labels/label_fixture.h"
#include "log/pack_id.h"
#include "log/sqlite_log.h"
#include "records/profile_grader.h"
#include "support/pdf_tools.h"
#include "ui/label_print_dialog.h"
#include "workbench/profile_json.h"

namespace varnodek {
namespace {

// Drives the battery pack dialog against a real SQLite log in a temporary folder. The fixture
// fills the log with twenty measured, graded and stocked cells. A test then builds a plan, which
// saves nothing, and keeps it, which writes the pack to the log. Reports, labels, spares and
// removals work on a kept pack, so those tests build and keep first. Results are checked from both
// sides: what the dialog shows, and what the log or the written PDF holds afterwards.
class BatteryPackDialogTest : public ::testing::Test {
 protected:
  // A failed ASSERT here keeps the test body from running, so the tests may count on twenty cells,
  // B-100 to B-119, captured, given a capacity and in stock.
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    auto opened = log::openSqliteLog(dir_.filePath(QStringLiteral("log.sqlite")).toStdString(), 0);
    ASSERT_TRUE(opened.log) << opened.detail;
    log_ = std::move(opened.log);
    ASSERT_TRUE(records::attachGrader(*log_).ok());
    sorting::GradeProfile profile;
    profile.name = "p";
    profile.bins = {sorting::GradeBin{"A", "#00AA00", 40, std::nullopt, 3.0, 4.3}};
    const log::RowId session = log_->beginSortSession({"s", profileToJson(profile), 1000}).value;
    // The fixed seed gives the same engine sequence on each run, but the standard leaves
    // normal_distribution's algorithm to the library. The tests therefore compare figures with one
    // another and expect no particular drawn value.
    std::mt19937 random(3);
    std::normal_distribution<double> r(20, 1), mah(3000, 90);
    log::CapacityImport file;
    file.fileHash = "h";
    for (int i = 0; i < 20; ++i) {
      const std::string id = "B-" + std::to_string(100 + i);
      ids_.push_back(id);
      log::Capture c;
      c.cellId = id;
      c.capturedMs = 2000 + i;
      c.resistanceMilliohm = r(random);
      c.voltageVolt = 3.6;
      c.grade = "A";
      ASSERT_TRUE(log_->appendCapture(session, c).ok());
      file.rows.push_back({id, i + 2, std::round(mah(random)), {}, {}, {}, {}});
    }
    ASSERT_TRUE(log_->batteryRecords()->importCapacities(file).ok());
    log::BatteryEdit stock;
    // A capture alone leaves a battery at kTested; the edit puts the whole lot in stock for the
    // dialog to build from.
    stock.state = log::BatteryState::kInStock;
    ASSERT_TRUE(log_->batteryRecords()->editBatteries(ids_, stock, 3000).ok());
  }

  // The dialog gets a bare pointer to the log, so it must not outlive the fixture. The openFile
  // seam only notes the path, so no viewer starts, and the clock stands at 50000, which the pack
  // history is checked against later.
  std::unique_ptr<BatteryPackDialog> dialog() {
    BatteryPackSeams seams;
    seams.openLog = [this] { return log_.get(); };
    seams.exportFolder = dir_.filePath(QStringLiteral("export")).toStdString();
    seams.openFile = [this](const QString& path) {
      opened_ << path;
      return true;
    };
    seams.now = [] { return log::TimeMs{50000}; };
    return std::make_unique<BatteryPackDialog>(std::move(seams));
  }
  // The ID must have a record, because the result is dereferenced without a check.
  log::BatterySummary battery(const std::string& id) { return *log_->batteryRecords()->battery(id).value; }

  // Declared before the log so that it is destroyed after it: the database is closed before its
  // folder is removed.
  QTemporaryDir dir_;
  std::unique_ptr<log::MeasurementLog> log_;
  std::vector<std::string> ids_;
  QStringList opened_;
};

TEST_F(BatteryPackDialogTest, APackBuiltFromStockIsKeptDrawnAndPrinted) {
  auto d = dialog();
  // Four groups of three take 12 of the 20 cells and leave 8 over.
  d->setSize(4, 3);
  d->setBalance(true, 50);
  d->build();
  ASSERT_EQ(d->groupsTable()->rowCount(), 4) << d->summaryText().toStdString() << d->statusText().toStdString();
  EXPECT_TRUE(d->summaryText().contains(QStringLiteral("组间容量差"))) << d->summaryText().toStdString();
  EXPECT_TRUE(d->summaryText().contains(QStringLiteral("下界")));
  ASSERT_EQ(d->placementMap().groups.size(), 4U);
  for (const auto& g : d->placementMap().groups) {
    EXPECT_EQ(g.cells.size(), 3U);
    ASSERT_TRUE(g.capacityMah);
    double sum = 0;
    // A cell without a capacity counts as nought here.
    for (const auto& c : g.cells) sum += c.capacityMah.value_or(0);
    EXPECT_DOUBLE_EQ(*g.capacityMah, sum);
  }
  // Building is only a plan: the map can already be read, but no pack exists until keep().
  EXPECT_FALSE(d->keptPack());

  d->keep();
  ASSERT_TRUE(d->keptPack()) << d->statusText().toStdString();
  const log::RowId pack = *d->keptPack();
  EXPECT_TRUE(d->statusText().contains(QString::fromStdString(log::packIdText(pack)))) << d->statusText().toStdString();
  const QString first = d->placementMap().groups[0].cells[0].id;
  const log::BatterySummary b = battery(first.toStdString());
  EXPECT_EQ(b.state, log::BatteryState::kInPack);
  EXPECT_EQ(b.packId, std::optional<log::RowId>(pack));
  // Groups are numbered from 1 in the log and from 0 in the map, so groups[0] is packGroup 1.
  EXPECT_EQ(b.packGroup, 1);

  // The map as a PDF: every cell's ID, the groups in series order.
  const report::PdfResult pdf = d->exportMapPdf();
  ASSERT_TRUE(pdf.ok) << pdf.problem.toStdString();
  EXPECT_EQ(opened_.size(), 1);
  const std::string text = testing::pdfText(pdf.path.string());
  EXPECT_NE(text.find(log::packIdText(pack)), std::string::npos) << text;
  for (const auto& g : d->placementMap().groups)
    for (const auto& c : g.cells) EXPECT_NE(text.find(c.id.toStdString()), std::string::npos) << c.id.toStdString();
  // Text position stands for series order. Were S1 absent, find would give npos, the largest
  // value, and the check would fail.
  EXPECT_LT(text.find("S1"), text.find("S4"));

  // Printed: to a PDF through the printer, as a person would choose "Print to File".
  QPrinter printer(QPrinter::HighResolution);
  const QString printed = dir_.filePath(QStringLiteral("printed.pdf"));
  // With the PDF format and a file name set, the print path runs without a real printer. An empty
  // string from printMap means there was no problem to report.
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(printed);
  EXPECT_EQ(d->printMap(printer), QString());
  const std::string printedText = testing::pdfText(printed.toStdString());
  EXPECT_NE(printedText.find(first.toStdString()), std::string::npos) << printedText;
}

// The log lists the pack's own session beside the captures: its profile reads as its cells'
// session's, not as one that cannot be read, so it shows and exports as any other.
TEST_F(BatteryPackDialogTest, AKeptPacksSessionCarriesItsCellsProfile) {
  auto d = dialog();
  d->setSize(2, 2);
  d->build();
  d->keep();
  ASSERT_TRUE(d->keptPack()) << d->statusText().toStdString();
  const auto sessions = log_->sortSessions({});
  ASSERT_TRUE(sessions.ok());
  // The fixture's own session and the one that keeping the pack added.
  ASSERT_EQ(sessions.value.size(), 2U);
  // Found by its pack count rather than its place, so the order of the listing doesn't matter.
  const auto holder = std::find_if(sessions.value.begin(), sessions.value.end(),
                                   [](const log::SortSessionRow& s) { return s.packCount == 1; });
  ASSERT_NE(holder, sessions.value.end());
  QString problem;
  const auto profile = profileFromJson(holder->profileJson, &problem);
  ASSERT_TRUE(profile) << problem.toStdString();
  // "p" is the profile SetUp gave the session the cells were captured in.
  EXPECT_EQ(profile->name, "p");
}

TEST_F(BatteryPackDialogTest, TheKeptPacksReportHoldsItsFiguresMapAndCells) {
  auto d = dialog();
  // Asked for before anything is kept, the report is refused and the status says what to do first.
  EXPECT_FALSE(d->exportReport().ok) << "nothing kept yet";
  EXPECT_TRUE(d->statusText().contains(QStringLiteral("请先保存或打开组包"))) << d->statusText().toStdString();
  d->setSize(4, 3);
  d->build();
  d->keep();
  ASSERT_TRUE(d->keptPack()) << d->statusText().toStdString();
  const report::PdfResult pdf = d->exportReport();
  ASSERT_TRUE(pdf.ok) << pdf.problem.toStdString();
  EXPECT_EQ(pdf.path.filename(), "Pack1.pdf");
  // Comparing the whole list also shows that the refused attempt opened nothing.
  EXPECT_EQ(opened_, QStringList{QString::fromStdString(pdf.path.string())});
  EXPECT_TRUE(d->statusText().startsWith(QStringLiteral("已保存"))) << d->statusText().toStdString();
  const std::string text = testing::pdfText(pdf.path.string());
  for (const char* s : {"组间容量差", "容量差下界", "组间并联内阻差", "内阻差下界", "排布图", "4S3P"})
    EXPECT_NE(text.find(s), std::string::npos) << s;
  EXPECT_NE(text.find("组包 " + log::packIdText(*d->keptPack())), std::string::npos);
  for (const auto& g : d->placementMap().groups)
    for (const auto& c : g.cells) EXPECT_NE(text.find(c.id.toStdString()), std::string::npos) << c.id.toStdString();
}

TEST_F(BatteryPackDialogTest, AKeptPackIsOpenedByItsIdAndACellReplacedOrTakenOut) {
  log::RowId pack = 0;
  {
    // The first dialog goes out of scope once the pack is kept, so the second can know the pack
    // only from the log.
    auto d = dialog();
    d->setSize(2, 2);
    d->build();
    d->keep();
    ASSERT_TRUE(d->keptPack());
    pack = *d->keptPack();
  }
  auto d = dialog();
  // An ID that no pack has leaves the dialog without a kept pack.
  d->openPack(pack + 7);
  EXPECT_FALSE(d->keptPack());
  d->openPack(pack);
  ASSERT_EQ(d->keptPack(), std::optional<log::RowId>(pack));
  const QString failed = d->placementMap().groups[1].cells[0].id;
  d->chooseCell(failed);
  d->rankSpares();
  // Twenty cells less the four in the 2S2P pack leave 16 candidates.
  ASSERT_EQ(d->sparesTable()->rowCount(), 16) << d->statusText().toStdString();
  // The best first: the capacity spread it gives never below the row above's, by the objective.
  const QString best = d->sparesTable()->item(0, 0)->text();
  d->putSpareIn();
  // The replaced cell returns as kTested, not to the stock it was taken from.
  EXPECT_EQ(battery(failed.toStdString()).state, log::BatteryState::kTested);
  EXPECT_EQ(battery(best.toStdString()).packId, std::optional<log::RowId>(pack));
  EXPECT_EQ(d->placementMap().groups[1].cells[0].id, best);
  const auto moves = log_->batteryRecords()->packHistory(pack).value;
  // Four cells joined when the pack was kept, then the replacement wrote a leaving and a joining:
  // 4 + 2 = 6, with the new ones at 4 and 5.
  ASSERT_EQ(moves.size(), 6U);
  EXPECT_EQ(moves[4].cellId, failed.toStdString());
  EXPECT_FALSE(moves[4].joined);
  EXPECT_EQ(moves[5].cellId, best.toStdString());
  EXPECT_EQ(moves[5].atMs, 50000);

  d->chooseCell(best);
  d->takeOut();
  EXPECT_EQ(battery(best.toStdString()).state, log::BatteryState::kTested);
  // Taking a cell out leaves its place empty; the group goes from two cells to one.
  EXPECT_EQ(d->placementMap().groups[1].cells.size(), 1U);
  EXPECT_TRUE(d->summaryText().contains(QStringLiteral("已取出"))) << d->summaryText().toStdString();
}

TEST_F(BatteryPackDialogTest, GivenIdsAreTheOnlyBatteriesUsedAndTheOthersAreSaid) {
  auto d = dialog();
  d->useBatteries({ids_[0], ids_[1], ids_[2], ids_[3], "Nobody"});
  d->setSize(2, 2);
  d->build();
  ASSERT_EQ(d->groupsTable()->rowCount(), 2);
  EXPECT_TRUE(d->summaryText().contains(QStringLiteral("1 个编号无档案"))) << d->summaryText().toStdString();
  // Three groups of two need six cells and only four of the given IDs have records. The other
  // stocked cells are not drawn on, and the earlier plan is cleared rather than left showing.
  d->setSize(3, 2);
  d->build();
  EXPECT_EQ(d->groupsTable()->rowCount(), 0);
  EXPECT_TRUE(d->placementMap().groups.empty());
}

TEST_F(BatteryPackDialogTest, AKeptPacksLabelsCarryEachCellsPlaceAndScanBackToItsId) {
  auto d = dialog();
  d->setSize(4, 3);
  // Labels need a kept pack, so this first call only sets the status.
  d->printLabels();
  EXPECT_TRUE(d->statusText().contains(QStringLiteral("请先保存"))) << d->statusText().toStdString();
  d->build();
  d->keep();
  ASSERT_TRUE(d->keptPack()) << d->statusText().toStdString();
  const std::string packText = log::packIdText(*d->keptPack());

  bool shown = false;
  // The hook receives the label dialog in place of an operator. An ASSERT inside the lambda leaves
  // only the lambda, and the flag proves afterwards that it ran at all.
  d->setLabelsShown([&](LabelPrintDialog& labels) {
    shown = true;
    const labels::LabelJob job = labels.job();
    ASSERT_EQ(job.labels.size(), 12U);
    // Every label names the cell at that place of the map, and the pack.
    const auto& groups = d->placementMap().groups;
    for (std::size_t g = 0; g < groups.size(); ++g)
      for (std::size_t p = 0; p < groups[g].cells.size(); ++p) {
        const std::string id = groups[g].cells[p].id.toStdString();
        const auto label =
            std::find_if(job.labels.begin(), job.labels.end(), [&](const labels::LabelData& l) { return l.id == id; });
        ASSERT_NE(label, job.labels.end()) << id;
        EXPECT_EQ(label->packId, std::optional<std::string>(packText));
        // Places count from 1: the third cell of the second group, g = 1 and p = 2, is expected at
        // {2, 3}.
        const labels::PackPosition place{static_cast<int>(g) + 1, static_cast<int>(p) + 1};
        EXPECT_EQ(label->position, std::optional<labels::PackPosition>(place)) << id;
        EXPECT_EQ(label->capacityMah, groups[g].cells[p].capacityMah) << id;
      }

    // Saved as a PDF: one label a page on the QR roll, every ID in its text, page 1's
    // symbol scanned back to the first cell's ID.
    labels.chooseTemplate(QStringLiteral("roll-62mm"));
    const report::PdfResult pdf = labels.savePdf();
    ASSERT_TRUE(pdf.ok) << pdf.problem.toStdString();
    EXPECT_EQ(testing::pdfInfo(pdf.path.string()).pages, 12);
    const std::string text = testing::pdfText(pdf.path.string());
    for (const labels::LabelData& l : job.labels) EXPECT_NE(text.find(l.id), std::string::npos) << l.id;
    const std::string png = dir_.filePath(QStringLiteral("label1")).toStdString();
    ASSERT_TRUE(testing::renderPdfPage(pdf.path.string(), 1, 300, png));
    // The renderer takes the name without an extension, so the image is read from label1.png.
    EXPECT_EQ(testing::decodeSymbol(labels::SymbolKind::kQrCode, png + ".png"), job.labels.front().id);

    // Printed to a file through the printer, as "Print to File" does: on A4 sheets.
    labels.chooseLayout(1);
    QPrinter printer(QPrinter::HighResolution);
    const QString printed = dir_.filePath(QStringLiteral("printed.pdf"));
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(printed);
    EXPECT_EQ(labels.print(printer), QString());
    // All 12 labels fit on one sheet, where the roll took a page for each.
    EXPECT_EQ(testing::pdfInfo(printed.toStdString()).pages, 1);
    const std::string printedText = testing::pdfText(printed.toStdString());
    for (const labels::LabelData& l : job.labels) EXPECT_NE(printedText.find(l.id), std::string::npos) << l.id;
  });
  d->printLabels();
  EXPECT_TRUE(shown);
  // The status tells of the last thing done in the label dialog, the printing, not the PDF saved
  // before it.
  EXPECT_TRUE(d->statusText().contains(QStringLiteral("打印机"))) << d->statusText().toStdString();
}

}  // namespace
}  // namespace varnodek
