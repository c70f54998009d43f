// Each Chinese text is its own translation source, in the context its table marks it with.
#include "ui/table_texts.h"

#include <QCoreApplication>

#include "export/workbook_export.h"

namespace varnodek {

namespace {

template <std::size_t N>
std::array<std::string, N> translatedRow(const std::array<std::string_view, N>& sources, const char* context) {
  std::array<std::string, N> out;
  for (std::size_t c = 0; c < N; ++c) {
    const std::string source(sources[c]);
    out[c] = QCoreApplication::translate(context, source.c_str()).toStdString();
  }
  return out;
}

}  // namespace

std::array<std::string, kGridColumns> historyHeaderTexts() { return translatedRow(kHeaderTexts, "HistoryTable"); }

ReadingHeader readingHeaderTexts() { return translatedRow(kReadingHeaderTexts, "ReadingsTable"); }

QString exportFailureMessage(const ExportResult& result) {
  if (result.ok) return {};
  // The rest of the text (the path, the system's reason) is the export's own.
  const std::string text = exportFailureText(result);
  const std::string chinese = kExportFailureMessage;
  return QCoreApplication::translate("Export", kExportFailureMessage) +
         QString::fromStdString(text.substr(chinese.size()));
}

QString shortenedCellsNote(const ExportResult& result) {
  if (!result.ok || result.shortenedCells == 0) return {};
  return QCoreApplication::translate("Export", "（%1 个单元格的文字超过 32767 个字符，已截断，以“…”结尾）")
      .arg(result.shortenedCells);
}

}  // namespace varnodek
