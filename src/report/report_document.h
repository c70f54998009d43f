// A printed report built block by block: a title block (what, when, bench, operator,
// program version) on the first page, headings, paragraphs, key-value blocks, tables that
// continue across pages under their repeated header, charts and a pack's placement map;
// every page numbered
// "第 N 页，共 M 页" (through the translation). A4 or Letter, to a PDF through the export's
// publishing or onto any paged device (a printer, for the window). Qt Gui only.
#pragma once

#include <QDateTime>
#include <QPageLayout>
#include <QString>
#include <QStringList>
#include <filesystem>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "report/pdf_publish.h"
#include "report/placement_map.h"
#include "report/report_charts.h"

class QPagedPaintDevice;
class QPainter;

namespace varnodek::report {

enum class PaperSize { kA4, kLetter };

struct ReportTitle {
  QString what;  // "分选记录 S-0012", for example
  QDateTime when;
  QString bench;
  QString operatorName;
  QString version;  // empty: this program's version
};

struct TableColumn {
  QString header;
  double widthShare = 1;  // of the body's width, against the other columns' shares
  Qt::Alignment align = Qt::AlignLeft;
};

struct ReportTable {
  std::vector<TableColumn> columns;
  std::vector<QStringList> rows;  // a missing cell is empty, an extra one is not shown
};

inline constexpr double kDefaultChartHeightMm = 70;

class ReportDocument {
 public:
  explicit ReportDocument(ReportTitle title, PaperSize paper = PaperSize::kA4);

  void addHeading(const QString& text);
  void addParagraph(const QString& text);
  void addKeyValues(std::vector<std::pair<QString, QString>> pairs);
  void addTable(ReportTable table);
  void addBarChart(BarChart chart, double heightMm = kDefaultChartHeightMm);
  void addLineChart(LineChart chart, double heightMm = kDefaultChartHeightMm);
  // The map as large as the page's width allows, never taller than a page's body.
  void addPlacementMap(PlacementMap map);

  const ReportTitle& title() const { return title_; }
  PaperSize paper() const { return paper_; }
  // The paper and its margins, for the device the document is painted on.
  QPageLayout pageLayout() const;

  // Lays the document out for the device (set to pageLayout() before the painter began)
  // and paints every page. The number of pages, or -1 when a new page could not be begun.
  int paint(QPagedPaintDevice& device, QPainter& painter) const;

 private:
  struct Heading {
    QString text;
  };
  struct Paragraph {
    QString text;
  };
  struct KeyValues {
    std::vector<std::pair<QString, QString>> pairs;
  };
  struct Chart {
    std::variant<BarChart, LineChart> chart;
    double heightMm = kDefaultChartHeightMm;
  };
  struct Drawing {
    PlacementMap map;
  };
  using Block = std::variant<Heading, Paragraph, KeyValues, ReportTable, Chart, Drawing>;

  ReportTitle title_;
  PaperSize paper_;
  std::vector<Block> blocks_;

  friend class ReportLayout;
};

// The report as a PDF published exactly at file (never replacing one), or as
// folder/<baseName>N.pdf for the first free N.
PdfResult writeReportPdf(const ReportDocument& document, const std::filesystem::path& file);
PdfResult writeNumberedReportPdf(const ReportDocument& document, const std::filesystem::path& folder,
                                 std::string_view baseName);

// The page line of the foot of every page: "第 1 页，共 3 页", translated.
QString pageNumberText(int page, int pages);

}  // namespace varnodek::report
