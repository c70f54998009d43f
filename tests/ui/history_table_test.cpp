// The history table without a window: the cell store's set-up, record and clear steps,
// the model's row signals, and the cell painter.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <QStyleOptionViewItem>
#include <QTableView>
#include <string>

#include "ui/history_cell_delegate.h"
#include "table/history_cells.h"
#include "ui/history_table_model.h"
#include "ui/window_style.h"

namespace varnodek {
namespace {

RecordTexts recordTexts(int n) {
  return {
      std::to_string(n), "21-1-30", "9:5:" + std::to_string(n), " 0.123", " 4.000", " 25.0", "10", "20", "30", "Pass"};
}

RecordRowTexts qtTexts(int n) {
  RecordRowTexts out;
  const auto texts = recordTexts(n);
  for (std::size_t c = 0; c < out.size(); ++c) out[c] = QString::fromStdString(texts[c]);
  return out;
}

void expectInitialLayout(const HistoryCells& cells) {
  ASSERT_EQ(cells.rowCount(), kGridRows);
  for (int c = 0; c < kGridColumns; ++c) EXPECT_EQ(cells.cell(c, 0), kHeaderTexts[c]) << "header column " << c;
  for (int r = 1; r < kGridRows; ++r) {
    for (int c = 0; c < kGridColumns; ++c) {
      std::string_view expected = kBlankCell;
      if (c == 0 && r == 1) expected = "1";
      if (c == 0 && r == 2) expected = "2";
      EXPECT_EQ(cells.cell(c, r), expected) << "cell " << c << "," << r;
    }
  }
}

TEST(HistoryCells, StartsWithTheInitialLayout) {
  HistoryCells cells;
  expectInitialLayout(cells);
  EXPECT_EQ(cells.columnCount(), 11);
  EXPECT_EQ(cells.cell(4, 0), "内阻(mΩ)");
  EXPECT_EQ(cells.cell(6, 0), "温度(℃)");
}

TEST(HistoryCells, ThreeRecords_FourRowsAndTheNextLabelStored) {
  HistoryCells cells;
  for (int n = 1; n <= 3; ++n) ASSERT_TRUE(cells.ingrid(n, recordTexts(n)));
  EXPECT_EQ(cells.rowCount(), 4);
  EXPECT_EQ(cells.cell(0, 1), "1");
  EXPECT_EQ(cells.cell(0, 2), "2");
  EXPECT_EQ(cells.cell(0, 3), "3");
  // Stored for row 4, which is not a row of the table yet.
  EXPECT_EQ(cells.cell(0, 4), "4");
  EXPECT_EQ(cells.cell(1, 4), "");
  const auto third = recordTexts(3);
  for (int c = 1; c <= 10; ++c) EXPECT_EQ(cells.cell(c, 3), third[static_cast<std::size_t>(c - 1)]);
  EXPECT_EQ(cells.cell(3, 0), "时间");
}

TEST(HistoryCells, NewDownloadShrinksAndGrowsBackWithItsLabels) {
  HistoryCells cells;
  for (int n = 1; n <= 20; ++n) cells.ingrid(n, recordTexts(n));
  ASSERT_EQ(cells.rowCount(), 21);

  cells.ingrid(1, recordTexts(101));
  EXPECT_EQ(cells.rowCount(), 2);
  EXPECT_EQ(cells.cell(1, 1), "101");
  EXPECT_EQ(cells.cell(0, 2), "2");
  // The old rows are gone, not waiting to reappear.
  EXPECT_EQ(cells.cell(1, 2), "");
  EXPECT_EQ(cells.cell(1, 5), "");

  cells.ingrid(2, recordTexts(102));
  EXPECT_EQ(cells.rowCount(), 3);
  EXPECT_EQ(cells.cell(0, 2), "2");
  EXPECT_EQ(cells.cell(1, 2), "102");
  EXPECT_EQ(cells.cell(0, 3), "3");
}

TEST(HistoryCells, RowsOutsideTheRecordRangeChangeNothing) {
  for (int row : {0, -1, -65535, kMaxRecordRow + 1, 1 << 30}) {
    HistoryCells cells;
    EXPECT_FALSE(cells.ingrid(row, recordTexts(1))) << row;
    expectInitialLayout(cells);
  }
}

TEST(HistoryCells, LastRecordRowFitsWithItsLabel) {
  HistoryCells cells;
  ASSERT_TRUE(cells.ingrid(kMaxRecordRow, recordTexts(kMaxRecordRow)));
  EXPECT_EQ(cells.rowCount(), kMaxRecordRow + 1);
  EXPECT_EQ(cells.cell(1, kMaxRecordRow), "65535");
  EXPECT_EQ(cells.cell(0, kMaxRecordRow + 1), "65536");
  // Rows skipped over are empty, not garbage.
  EXPECT_EQ(cells.cell(1, 100), "");
}

TEST(HistoryCells, ClearingridBlanksEveryCurrentCellAndInitgridRestores) {
  HistoryCells cells;
  for (int n = 1; n <= 30; ++n) cells.ingrid(n, recordTexts(n));
  cells.clearingrid();
  ASSERT_EQ(cells.rowCount(), 31);
  for (int r = 0; r < cells.rowCount(); ++r)
    for (int c = 0; c < kGridColumns; ++c) ASSERT_EQ(cells.cell(c, r), kBlankCell) << c << "," << r;

  cells.initgrid();
  expectInitialLayout(cells);
  // The label stored past row 30 went with the rows.
  EXPECT_EQ(cells.cell(0, 31), "");
}

TEST(HistoryCells, BadAddressesAreIgnored) {
  HistoryCells cells;
  cells.setCell(-1, 1, "x");
  cells.setCell(kGridColumns, 1, "x");
  cells.setCell(0, -1, "x");
  cells.setCell(0, kMaxRecordRow + 2, "x");
  cells.setRowCount(-5);
  EXPECT_EQ(cells.rowCount(), 0);
  EXPECT_EQ(cells.cell(-1, 0), "");
  EXPECT_EQ(cells.cell(0, kMaxRecordRow + 2), "");
  cells.setRowCount(1 << 30);
  EXPECT_EQ(cells.rowCount(), kMaxRecordRow + 1);
}

// --- the model ---

class ModelTest : public ::testing::Test {
 protected:
  // Appended rows reach the view on the next event-loop turn.
  static void settle() { QCoreApplication::sendPostedEvents(); }

  HistoryTableModel model;
  QSignalSpy inserted{&model, &QAbstractItemModel::rowsInserted};
  QSignalSpy removed{&model, &QAbstractItemModel::rowsRemoved};
  QSignalSpy changed{&model, &QAbstractItemModel::dataChanged};
  QSignalSpy reset{&model, &QAbstractItemModel::modelReset};

  void fill(int records) {
    for (int n = 1; n <= records; ++n) model.ingrid(n, qtTexts(n));
    settle();
    inserted.clear();
    removed.clear();
    changed.clear();
    reset.clear();
  }
};

TEST_F(ModelTest, RecordsChangeRowsOneStepAtATimeNeverByReset) {
  // Rows are the model's body rows: table row r is body row r - 1 under the header.
  struct Case {
    int before;  // records already in the table (0: the initial 14 rows)
    int row;
    int insertedFirst, insertedLast;  // -1: no insert
    int removedFirst, removedLast;    // -1: no removal
  };
  const Case cases[] = {
      {0, 1, -1, -1, 1, 12},                             // first record of a download: 14 rows down to 2
      {0, 13, -1, -1, -1, -1},                           // exactly the 14 rows
      {0, 20, 13, 19, -1, -1},                           // past the initial rows
      {13, 14, 13, 13, -1, -1}, {30, 1, -1, -1, 1, 29},  // a new download restarts at row 1
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "before " << c.before << " row " << c.row);
    model.initgrid();
    fill(c.before);
    model.ingrid(c.row, qtTexts(c.row));
    settle();
    EXPECT_EQ(model.rowCount(), c.row);
    EXPECT_EQ(reset.count(), 0);
    if (c.insertedFirst < 0) {
      EXPECT_EQ(inserted.count(), 0);
    } else {
      ASSERT_EQ(inserted.count(), 1);
      EXPECT_EQ(inserted[0][1].toInt(), c.insertedFirst);
      EXPECT_EQ(inserted[0][2].toInt(), c.insertedLast);
    }
    if (c.removedFirst < 0) {
      EXPECT_EQ(removed.count(), 0);
    } else {
      ASSERT_EQ(removed.count(), 1);
      EXPECT_EQ(removed[0][1].toInt(), c.removedFirst);
      EXPECT_EQ(removed[0][2].toInt(), c.removedLast);
    }
    // A new row arrives with its texts; a row the view already has is announced as changed.
    if (c.insertedFirst >= 0) {
      EXPECT_EQ(changed.count(), 0);
    } else {
      ASSERT_EQ(changed.count(), 1);
      EXPECT_EQ(changed[0][0].toModelIndex(), model.index(c.row - 1, 0));
      EXPECT_EQ(changed[0][1].toModelIndex(), model.index(c.row - 1, 9));
    }
  }
}

TEST_F(ModelTest, HeaderRowAndNumberColumnAreTheHeadersTheRecordsTheBody) {
  // The header row is the horizontal header, the number column the vertical one.
  EXPECT_EQ(model.headerData(5, Qt::Horizontal).toString(), QStringLiteral("温度(℃)"));
  EXPECT_EQ(model.headerData(3, Qt::Horizontal).toString(), QStringLiteral("内阻(mΩ)"));
  EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("编号"));
  EXPECT_EQ(model.headerData(0, Qt::Vertical).toString(), QStringLiteral("1"));
  EXPECT_EQ(model.headerData(1, Qt::Vertical).toString(), QStringLiteral("2"));
  EXPECT_EQ(model.headerData(2, Qt::Vertical).toString(), QStringLiteral(" "));
  EXPECT_EQ(model.cornerText(), QStringLiteral(" "));
  EXPECT_FALSE(model.headerData(10, Qt::Horizontal).isValid());
  EXPECT_FALSE(model.headerData(13, Qt::Vertical).isValid());
  EXPECT_FALSE(model.headerData(0, Qt::Horizontal, Qt::EditRole).isValid());

  model.ingrid(1, qtTexts(7));
  settle();
  EXPECT_EQ(model.data(model.index(0, 0)).toString(), QStringLiteral("7"));
  EXPECT_EQ(model.data(model.index(0, 3)).toString(), QStringLiteral(" 0.123"));
  EXPECT_EQ(model.data(model.index(0, 9)).toString(), QStringLiteral("Pass"));
  EXPECT_FALSE(model.data(model.index(0, 1), Qt::EditRole).isValid());
  EXPECT_FALSE(model.data(QModelIndex()).isValid());
  EXPECT_FALSE(model.flags(model.index(0, 1)) & Qt::ItemIsEditable);
  EXPECT_EQ(model.columnCount(), 10);
  EXPECT_EQ(model.rowCount(), 1);
  EXPECT_EQ(model.rowCount(model.index(0, 0)), 0);
}

TEST_F(ModelTest, ClearAnnouncesTheWholeTableAsChanged) {
  fill(5);
  QSignalSpy headers{&model, &QAbstractItemModel::headerDataChanged};
  model.clearingrid();
  EXPECT_EQ(reset.count(), 0);
  ASSERT_EQ(changed.count(), 1);
  EXPECT_EQ(changed[0][0].toModelIndex(), model.index(0, 0));
  EXPECT_EQ(changed[0][1].toModelIndex(), model.index(4, 9));
  EXPECT_EQ(model.data(model.index(0, 1)).toString(), QStringLiteral(" "));
  // The header sections are cells of the same store: blanked too, and announced.
  EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral(" "));
  EXPECT_EQ(model.headerData(0, Qt::Vertical).toString(), QStringLiteral(" "));
  EXPECT_EQ(headers.count(), 2);
}

TEST_F(ModelTest, FullMemoryDownloadInAViewKeepsEveryRow) {
  QTableView view;
  view.setModel(&model);
  view.resize(930, 450);
  for (int n = 1; n <= kMaxRecordRow; ++n) model.ingrid(n, qtTexts(n));
  settle();
  EXPECT_EQ(reset.count(), 0);
  EXPECT_EQ(inserted.count(), 1);
  EXPECT_EQ(model.rowCount(), kMaxRecordRow);
  EXPECT_EQ(view.model()->rowCount(), kMaxRecordRow);
  EXPECT_EQ(model.data(model.index(kMaxRecordRow - 1, 0)).toString(), QStringLiteral("65535"));
  EXPECT_EQ(model.headerData(kMaxRecordRow - 1, Qt::Vertical).toString(), QStringLiteral("65535"));
}

// --- the cell painter ---

struct Painted {
  QImage image;
  QRect cell;
};

// Paints one cell at an offset into an image filled with a marker colour, with the state
// of a selected, focused cell and a loud highlight colour in the palette.
Painted paintCell(const QString& text, QSize cellSize) {
  HistoryTableModel model;
  model.ingrid(1, {text, text, text, text, text, text, text, text, text, text});
  HistoryCellDelegate delegate;
  delegate.setDrawingFont(makeFont({{kFontSongTi}, 0, 15}), QColor(kColourBlue));

  Painted out{QImage(200, 80, QImage::Format_RGB32), QRect(QPoint(40, 20), cellSize)};
  out.image.fill(QColor(Qt::green));
  QStyleOptionViewItem option;
  option.rect = out.cell;
  option.state = QStyle::State_Enabled | QStyle::State_Selected | QStyle::State_HasFocus | QStyle::State_Active;
  option.palette.setColor(QPalette::Highlight, Qt::magenta);
  option.palette.setColor(QPalette::HighlightedText, Qt::yellow);
  QPainter painter(&out.image);
  delegate.paint(&painter, option, model.index(0, 0));
  return out;
}

bool isBlueish(QRgb p) { return qBlue(p) > 150 && qRed(p) < 200 && qGreen(p) < 200 && qBlue(p) > qRed(p) + 40; }

TEST(HistoryCellDelegate, SelectedCellIsWhiteWithBlueTextAndNoHighlight) {
  const Painted p = paintCell(QStringLiteral("编号"), {90, 24});
  int blue = 0;
  QRect ink;
  for (int y = p.cell.top(); y <= p.cell.bottom(); ++y) {
    for (int x = p.cell.left(); x <= p.cell.right(); ++x) {
      const QRgb px = p.image.pixel(x, y);
      ASSERT_NE(QColor(px), QColor(Qt::magenta)) << "highlight at " << x << "," << y;
      ASSERT_NE(QColor(px), QColor(Qt::yellow)) << "highlighted text at " << x << "," << y;
      if (px != qRgb(255, 255, 255)) ink |= QRect(x, y, 1, 1);
      if (isBlueish(px)) ++blue;
    }
  }
  EXPECT_EQ(p.image.pixel(p.cell.topLeft()), qRgb(255, 255, 255));
  EXPECT_EQ(p.image.pixel(p.cell.bottomRight()), qRgb(255, 255, 255));
  EXPECT_GT(blue, 20);
  // Centred in both directions (a focus frame would also show up as ink at the edges).
  EXPECT_NEAR(ink.center().x(), p.cell.center().x(), 2);
  EXPECT_NEAR(ink.center().y(), p.cell.center().y(), 3);
  EXPECT_GT(ink.left(), p.cell.left());
  EXPECT_GT(ink.top(), p.cell.top());
}

TEST(HistoryCellDelegate, LongTextStaysInsideItsCellOnOneLine) {
  const Painted p = paintCell(QStringLiteral("一段很长的文字内容\n第二行"), {35, 24});
  for (int y = 0; y < p.image.height(); ++y) {
    for (int x = 0; x < p.image.width(); ++x) {
      if (p.cell.contains(x, y)) continue;
      ASSERT_EQ(p.image.pixel(x, y), QColor(Qt::green).rgb()) << "painted outside the cell at " << x << "," << y;
    }
  }
  // Ink near both side edges: centred and cut, not wrapped or elided.
  const auto inkNear = [&](int x0) {
    int ink = 0;
    for (int y = p.cell.top(); y <= p.cell.bottom(); ++y)
      for (int x = x0; x < x0 + 4; ++x) ink += isBlueish(p.image.pixel(x, y));
    return ink;
  };
  EXPECT_GT(inkNear(p.cell.left()), 0);
  EXPECT_GT(inkNear(p.cell.right() - 3), 0);
}

}  // namespace
}  // namespace varnodek
