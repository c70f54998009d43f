// Report layout in two passes: every block measured on the device and flowed onto pages
// (so the page count is known), then each page painted with its footer "page N of M".
#include "report/report_document.h"

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QTextLayout>
#include <QTextOption>
#include <algorithm>
#include <cmath>

#include "report/document_font.h"
#include "report/page_flow.h"
#include "util/version.h"

namespace varnodek::report {

namespace {

// Turns the blocks of a ReportDocument into painted pages. The ReportLayout constructor measures
// each block into a Measured at the same index, hands the heights in millimetres to flowBlocks,
// and paint then walks the resulting pieces page by page. Lengths are held in device units inside
// the layout and in millimetres towards the flow, so each crossing goes through unitsPerMm_.
// Measuring and painting build their fonts from the same constants, which must change together or
// the painted text no longer matches the reserved heights. The write functions at the end wrap the
// same paint call for PDF output.
struct Report {
  // Gives tr() without a QObject. Translations are looked up under the context name "Report", so
  // renaming it would lose them.
  Q_DECLARE_TR_FUNCTIONS(Report)
};

// Logical dots per inch divided by this gives device units per millimetre: 1200 dpi makes about
// 47.2.
constexpr double kMmPerInch = 25.4;
constexpr double kTitlePt = 16;
constexpr double kTitleLinePt = 9;
constexpr double kHeadingPt = 12;
constexpr double kTextPt = 9.5;
constexpr double kTablePt = 8.5;
constexpr double kFooterPt = 8;
constexpr double kCellPaddingMm = 1.2;
// Part of the width given to the key column: on A4 the 174 mm between the margins give keys about
// 55.7 mm.
constexpr double kKeyShare = 0.32;
constexpr double kSpaceBeforeHeadingMm = 5;
constexpr double kSpaceBeforeTextMm = 2;
constexpr double kSpaceBeforeTableMm = 3;
constexpr double kSpaceBeforeChartMm = 4;
// Left, top, right, bottom. The footer is not in the bottom margin: it takes its height from the
// area inside these margins.
const QMarginsF kMarginsMm(18, 15, 18, 12);
const QColor kHeaderFill(232, 236, 242);
const QColor kStripeFill(246, 247, 249);
const QColor kRule(190, 190, 190);

// Lines of text as they wrap in width: words kept whole where they fit, Chinese broken
// between characters, the text's own line breaks kept.
QStringList wrapped(const QString& text, const QFont& font, const QPaintDevice* device, double width) {
  // Always returns at least one entry, since splitting an empty text gives one empty part. An
  // empty cell or paragraph therefore still takes the height of one line.
  QStringList out;
  for (const QString& part : text.split(QLatin1Char('\n'))) {
    if (part.isEmpty()) {
      out << QString();
      continue;
    }
    QTextLayout layout(part, font, device);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
      // A narrow column can have nothing left once its padding is taken off, so the width is held
      // at 1 unit or more.
      line.setLineWidth(std::max(1.0, width));
      out << part.mid(line.textStart(), line.textLength());
    }
    layout.endLayout();
  }
  return out;
}

}  // namespace

// The document measured for one device; pieces refer back to its blocks.
class ReportLayout {
 public:
  // The order matters: mm() needs unitsPerMm_, the title and the blocks need width_, a placement
  // map needs bodyHeight_, and the flow needs all the heights. Both arguments are kept by
  // reference and must outlive the layout.
  ReportLayout(const ReportDocument& doc, const QPaintDevice& device) : doc_(doc), device_(device) {
    unitsPerMm_ = device.logicalDpiX() / kMmPerInch;
    width_ = device.width();
    const QFontMetricsF footer(documentFont(kFooterPt), &device);
    footerHeight_ = footer.height() + mm(3);
    bodyHeight_ = device.height() - footerHeight_;
    measureTitle();
    for (const ReportDocument::Block& b : doc.blocks_)
      measured_.push_back(std::visit([&](const auto& v) { return measure(v); }, b));
    std::vector<FlowBlock> flow;
    for (const Measured& m : measured_) flow.push_back(m.flow);
    // The title height goes in separately because the title block is not one of the document's
    // blocks and stands on the first page only.
    flow_ = flowBlocks(flow, bodyHeight_ / unitsPerMm_, titleHeight_ / unitsPerMm_);
  }

  int pages() const { return flow_.pages; }

  // The painter has already begun on the first page, so newPage is called only before later ones:
  // three pages make two calls. A failed call stops at once, leaving the pages already painted on
  // the device.
  bool paint(QPagedPaintDevice& device, QPainter& painter) const {
    for (int page = 0; page < flow_.pages; ++page) {
      if (page > 0 && !device.newPage()) return false;
      if (page == 0) paintTitle(painter);
      for (const FlowPiece& piece : flow_.pieces)
        if (piece.page == page) paintPiece(painter, piece);
      paintFooter(painter, page);
    }
    return true;
  }

 private:
  // One row of cells, each cell its wrapped lines.
  struct Row {
    std::vector<QStringList> cells;
    double height = 0;
  };
  // One block ready to paint. Charts and placement maps fill only flow, because they are drawn
  // straight from the document; the text kinds also fill fonts, columns and rows.
  struct Measured {
    FlowBlock flow;
    QFont font;
    QFont headFont;
    std::vector<double> columnX;  // left edges, and the right edge last
    std::vector<Qt::Alignment> align;
    Row header;
    std::vector<Row> rows;
    bool keyValues = false;
    bool table = false;
  };

  double mm(double v) const { return v * unitsPerMm_; }

  void measureTitle() {
    const QFont big = documentFont(kTitlePt, true);
    const QFont small = documentFont(kTitleLinePt);
    const QFontMetricsF bm(big, &device_);
    const QFontMetricsF sm(small, &device_);
    // The title may wrap to several lines, while the four facts below it have a fixed two rows of
    // two.
    titleLines_ = wrapped(doc_.title_.what, big, &device_, width_);
    const QString when =
        doc_.title_.when.isValid() ? doc_.title_.when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : QString();
    const auto shown = [](const QString& s) { return s.isEmpty() ? QStringLiteral("—") : s; };
    // An empty version falls back to the running program's own, so it never shows the dash that
    // the other facts get.
    const QString version = doc_.title_.version.isEmpty() ? QString::fromLatin1(kVersion) : doc_.title_.version;
    titleFacts_ = {Report::tr("时间：%1").arg(shown(when)), Report::tr("工作台：%1").arg(shown(doc_.title_.bench)),
                   Report::tr("操作员：%1").arg(shown(doc_.title_.operatorName)),
                   Report::tr("程序版本：%1").arg(version)};
    // Must add up the same steps as paintTitle: title lines, 2 mm, two fact rows, then 5 mm, of
    // which 2 mm lie above the closing rule and 3 mm below it.
    titleHeight_ = bm.height() * titleLines_.size() + mm(2) + sm.height() * 2 + mm(5);
  }

  double lineHeight(const QFont& f) const { return QFontMetricsF(f, &device_).height(); }

  // The columns in m decide how many cells the row gets: missing cells become empty text and extra
  // ones are dropped. The tallest cell sets the height, so cells of one and three lines give three
  // line heights plus 2.4 mm of padding.
  Row measureRow(const QStringList& cells, const Measured& m, const QFont& font) const {
    Row row;
    double lines = 1;
    for (std::size_t c = 0; c + 1 < m.columnX.size(); ++c) {
      const QString text = static_cast<qsizetype>(c) < cells.size() ? cells.at(static_cast<qsizetype>(c)) : QString();
      row.cells.push_back(wrapped(text, font, &device_, m.columnX[c + 1] - m.columnX[c] - 2 * mm(kCellPaddingMm)));
      lines = std::max(lines, static_cast<double>(row.cells.back().size()));
    }
    row.height = lines * lineHeight(font) + 2 * mm(kCellPaddingMm);
    return row;
  }

  // Shared by headings and paragraphs. Each wrapped line becomes a row of a one-column block;
  // table stays false, so paintRow adds no header, stripes or rules.
  Measured textBlock(const QString& text, const QFont& font, double spaceBeforeMm, bool keep) const {
    Measured m;
    m.font = font;
    m.columnX = {0, width_};
    m.flow.spaceBeforeMm = spaceBeforeMm;
    // Set for headings, to ask the flow not to part them from the block that follows.
    m.flow.keepWithNext = keep;
    m.flow.isTable = true;  // line by line, so that a long text continues on the next page
    for (const QString& line : wrapped(text, font, &device_, width_)) {
      m.rows.push_back({{QStringList{line}}, lineHeight(font)});
      m.flow.rowHeightsMm.push_back(lineHeight(font) / unitsPerMm_);
    }
    return m;
  }

  Measured measure(const ReportDocument::Heading& h) const {
    return textBlock(h.text, documentFont(kHeadingPt, true), kSpaceBeforeHeadingMm, true);
  }

  Measured measure(const ReportDocument::Paragraph& p) const {
    return textBlock(p.text, documentFont(kTextPt), kSpaceBeforeTextMm, false);
  }

  Measured measure(const ReportDocument::KeyValues& kv) const {
    Measured m;
    m.keyValues = true;
    m.font = documentFont(kTextPt);
    m.headFont = documentFont(kTextPt, true);
    // Three edges make two columns, key and value, the last edge being the right side of the body.
    m.columnX = {0, width_ * kKeyShare, width_};
    m.align = {Qt::AlignLeft, Qt::AlignLeft};
    m.flow.isTable = true;
    m.flow.spaceBeforeMm = kSpaceBeforeTextMm;
    for (const auto& [key, value] : kv.pairs) {
      Row row = measureRow({key, value}, m, m.font);
      row.height = std::max(row.height, measureRow({key}, m, m.headFont).height);
      m.flow.rowHeightsMm.push_back(row.height / unitsPerMm_);
      m.rows.push_back(std::move(row));
    }
    return m;
  }

  Measured measure(const ReportTable& t) const {
    Measured m;
    m.table = true;
    m.font = documentFont(kTablePt);
    m.headFont = documentFont(kTablePt, true);
    double shares = 0;
    // A share that is zero, negative or not finite counts as 1. The loop below must apply the same
    // test, or the last edge would miss the right side of the body.
    for (const TableColumn& c : t.columns) shares += std::isfinite(c.widthShare) && c.widthShare > 0 ? c.widthShare : 1;
    m.columnX = {0};
    for (const TableColumn& c : t.columns) {
      const double share = std::isfinite(c.widthShare) && c.widthShare > 0 ? c.widthShare : 1;
      // Shares of 2, 1 and 1 on a 174 mm body put the edges at 0, 87, 130.5 and 174 mm.
      m.columnX.push_back(m.columnX.back() + width_ * share / shares);
      m.align.push_back(c.align);
    }
    QStringList headers;
    for (const TableColumn& c : t.columns) headers << c.header;
    m.flow.isTable = true;
    m.flow.spaceBeforeMm = kSpaceBeforeTableMm;
    // Without columns there is nowhere to put a cell, so the rows are left out and the block has
    // no rows to flow.
    if (!t.columns.empty()) {
      m.header = measureRow(headers, m, m.headFont);
      // paintPiece repeats the header at the top of every piece of the table, so the flow has to
      // know its height as well as the rows'.
      m.flow.headerHeightMm = m.header.height / unitsPerMm_;
      for (const QStringList& cells : t.rows) {
        m.rows.push_back(measureRow(cells, m, m.font));
        m.flow.rowHeightsMm.push_back(m.rows.back().height / unitsPerMm_);
      }
    }
    return m;
  }

  Measured measure(const ReportDocument::Drawing& d) const {
    Measured m;
    // The space above the map is taken off the height on offer, so that map and space together fit
    // one page body.
    const PlacementLayout layout =
        placementLayout(d.map, width_ / unitsPerMm_, bodyHeight_ / unitsPerMm_ - kSpaceBeforeChartMm);
    // The layout's height is multiplied by its scale to get the height on paper.
    m.flow.heightMm = layout.heightMm * layout.scale;
    m.flow.spaceBeforeMm = kSpaceBeforeChartMm;
    return m;
  }

  Measured measure(const ReportDocument::Chart& c) const {
    Measured m;
    // A height that is zero, negative or not finite falls back to the default of 70 mm.
    m.flow.heightMm = std::isfinite(c.heightMm) && c.heightMm > 0 ? c.heightMm : kDefaultChartHeightMm;
    m.flow.spaceBeforeMm = kSpaceBeforeChartMm;
    return m;
  }

  // Paints one row with its top at y. The background goes first, so that the text lies over it.
  void paintRow(QPainter& p, const Measured& m, const Row& row, double y, const QFont& font, bool header,
                bool stripe) const {
    if (header) {
      p.fillRect(QRectF(0, y, width_, row.height), kHeaderFill);
    } else if (stripe) {
      p.fillRect(QRectF(0, y, width_, row.height), kStripeFill);
    }
    p.setFont(font);
    p.setPen(Qt::black);
    const double line = lineHeight(font);
    for (std::size_t c = 0; c < row.cells.size(); ++c) {
      const double x = m.columnX[c] + mm(kCellPaddingMm);
      const double w = m.columnX[c + 1] - m.columnX[c] - 2 * mm(kCellPaddingMm);
      // Headings and paragraphs leave align empty, so their text goes to the left.
      const Qt::Alignment a = c < m.align.size() ? m.align[c] : Qt::AlignLeft;
      for (qsizetype l = 0; l < row.cells[c].size(); ++l)
        p.drawText(QRectF(x, y + mm(kCellPaddingMm) + l * line, w, line),
                   static_cast<int>((a & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter) | Qt::TextSingleLine,
                   row.cells[c].at(l));
    }
    if (m.table) {
      // A table has a 0.3 mm rule under its header and 0.1 mm rules under its rows.
      p.setPen(QPen(kRule, mm(header ? 0.3 : 0.1)));
      p.drawLine(QPointF(0, y + row.height), QPointF(width_, y + row.height));
    }
  }

  // piece.block indexes both measured_ and the document's blocks, which is why the two lists must
  // stay in step.
  void paintPiece(QPainter& p, const FlowPiece& piece) const {
    const Measured& m = measured_[piece.block];
    const double top = mm(piece.yMm);
    // Saved and restored around each piece, so that its clip, font and pen do not reach the next
    // piece or the footer.
    p.save();
    p.setClipRect(QRectF(0, top, width_, mm(piece.heightMm)));
    if (const auto* chart = std::get_if<ReportDocument::Chart>(&doc_.blocks_[piece.block])) {
      const QRectF area(0, top, width_, mm(piece.heightMm));
      if (const auto* bar = std::get_if<BarChart>(&chart->chart))
        paintBarChart(p, area, *bar);
      else
        paintLineChart(p, area, std::get<LineChart>(chart->chart));
    } else if (const auto* drawing = std::get_if<ReportDocument::Drawing>(&doc_.blocks_[piece.block])) {
      paintPlacementMap(p, QRectF(0, top, width_, mm(piece.heightMm)), drawing->map);
    } else {
      double y = top;
      if (m.table) {
        paintRow(p, m, m.header, y, m.headFont, true, false);
        y += m.header.height;
      }
      // The rows of a piece are a half-open range: firstRow 10 and endRow 25 paint rows 10 to 24.
      for (std::size_t r = piece.firstRow; r < piece.endRow && r < m.rows.size(); ++r) {
        const Row& row = m.rows[r];
        if (m.keyValues) {
          // The key in bold, its value beside it.
          Row key{{row.cells[0]}, row.height};
          // The empty first cell keeps the value in the second column. Neither pass fills a
          // background, so the second does not cover the key painted by the first.
          Row value{{QStringList(), row.cells[1]}, row.height};
          paintRow(p, m, key, y, m.headFont, false, false);
          paintRow(p, m, value, y, m.font, false, false);
        } else {
          // r counts from the start of the whole table, not of the piece, so the striping carries
          // on across a page break.
          paintRow(p, m, row, y, m.font, false, m.table && r % 2 == 1);
        }
        y += row.height;
      }
    }
    p.restore();
  }

  void paintTitle(QPainter& p) const {
    const QFont big = documentFont(kTitlePt, true);
    const QFont small = documentFont(kTitleLinePt);
    const double bigLine = lineHeight(big);
    const double smallLine = lineHeight(small);
    p.setPen(Qt::black);
    p.setFont(big);
    double y = 0;
    for (const QString& line : titleLines_) {
      p.drawText(QRectF(0, y, width_, bigLine), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, line);
      y += bigLine;
    }
    y += mm(2);
    p.setFont(small);
    const QFontMetricsF sm(small, &device_);
    for (int i = 0; i < titleFacts_.size(); ++i) {
      // Integer division picks the row and the remainder the column: facts 0 and 1 share the first
      // row, 2 and 3 the second.
      const QRectF cell((i % 2) * width_ / 2, y + (i / 2) * smallLine, width_ / 2 - mm(2), smallLine);
      p.drawText(cell, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                 sm.elidedText(titleFacts_.at(i), Qt::ElideRight, cell.width()));
    }
    y += 2 * smallLine + mm(2);
    p.setPen(QPen(Qt::black, mm(0.3)));
    p.drawLine(QPointF(0, y), QPointF(width_, y));
  }

  // Uses the strip below the body: one line of text plus 3 mm, with the rule 1.5 mm above the
  // text.
  void paintFooter(QPainter& p, int page) const {
    const QFont font = documentFont(kFooterPt);
    const QFontMetricsF fm(font, &device_);
    const double y = device_.height() - fm.height();
    p.setPen(QPen(kRule, mm(0.2)));
    p.drawLine(QPointF(0, y - mm(1.5)), QPointF(width_, y - mm(1.5)));
    p.setFont(font);
    p.setPen(Qt::black);
    const QString number = pageNumberText(page + 1, flow_.pages);
    // The page number is measured first and keeps its full width; the title gets what is left,
    // less a 4 mm gap, and is cut with an ellipsis.
    const double numberWidth = fm.horizontalAdvance(number) + mm(1);
    p.drawText(QRectF(width_ - numberWidth, y, numberWidth, fm.height()), Qt::AlignRight | Qt::AlignVCenter, number);
    p.drawText(QRectF(0, y, width_ - numberWidth - mm(4), fm.height()), Qt::AlignLeft | Qt::AlignVCenter,
               fm.elidedText(doc_.title_.what, Qt::ElideRight, width_ - numberWidth - mm(4)));
  }

  const ReportDocument& doc_;
  const QPaintDevice& device_;
  // Device units per millimetre, taken from the horizontal resolution and used for heights as
  // well.
  double unitsPerMm_ = 1;
  double width_ = 0;
  double footerHeight_ = 0;
  // In device units, like the other sizes here; divided by unitsPerMm_ when passed to the flow.
  double bodyHeight_ = 0;
  double titleHeight_ = 0;
  QStringList titleLines_;
  QStringList titleFacts_;
  // One entry for each block of the document, in the same order.
  std::vector<Measured> measured_;
  Flow flow_;
};

ReportDocument::ReportDocument(ReportTitle title, PaperSize paper) : title_(std::move(title)), paper_(paper) {}

void ReportDocument::addHeading(const QString& text) { blocks_.emplace_back(Heading{text}); }
void ReportDocument::addParagraph(const QString& text) { blocks_.emplace_back(Paragraph{text}); }
void ReportDocument::addKeyValues(std::vector<std::pair<QString, QString>> pairs) {
  blocks_.emplace_back(KeyValues{std::move(pairs)});
}
void ReportDocument::addTable(ReportTable table) { blocks_.emplace_back(std::move(table)); }
void ReportDocument::addBarChart(BarChart chart, double heightMm) {
  blocks_.emplace_back(Chart{std::move(chart), heightMm});
}
void ReportDocument::addLineChart(LineChart chart, double heightMm) {
  blocks_.emplace_back(Chart{std::move(chart), heightMm});
}
void ReportDocument::addPlacementMap(PlacementMap map) { blocks_.emplace_back(Drawing{std::move(map)}); }

QPageLayout ReportDocument::pageLayout() const {
  const QPageSize size(paper_ == PaperSize::kLetter ? QPageSize::Letter : QPageSize::A4);
  return QPageLayout(size, QPageLayout::Portrait, kMarginsMm, QPageLayout::Millimeter);
}

// Measures anew on each call, because wrapping and page count depend on the device. The document
// itself is unchanged and can be painted again on another one.
int ReportDocument::paint(QPagedPaintDevice& device, QPainter& painter) const {
  const ReportLayout layout(*this, device);
  return layout.paint(device, painter) ? layout.pages() : -1;
}

// %1 is the page and %2 the total; a translation may swap their places in the sentence but must
// keep that meaning.
QString pageNumberText(int page, int pages) { return Report::tr("第 %1 页，共 %2 页").arg(page).arg(pages); }

namespace {

PdfSetup reportSetup(const ReportDocument& document) {
  PdfSetup setup;
  setup.layout = document.pageLayout();
  setup.title = document.title().what;
  return setup;
}

// The returned function holds the document by reference, so the document must outlive it. It
// returns an empty text on success and a message when a new page could not be begun.
PdfPaint reportPaint(const ReportDocument& document) {
  return [&document](QPdfWriter& writer, QPainter& painter) {
    return document.paint(writer, painter) < 0 ? Report::tr("无法开始新的一页") : QString();
  };
}

}  // namespace

PdfResult writeReportPdf(const ReportDocument& document, const std::filesystem::path& file) {
  return publishPdfAt(file, reportSetup(document), reportPaint(document));
}

PdfResult writeNumberedReportPdf(const ReportDocument& document, const std::filesystem::path& folder,
                                 std::string_view baseName) {
  return publishNumberedPdf(folder, baseName, reportSetup(document), reportPaint(document));
}

}  // namespace varnodek::report
