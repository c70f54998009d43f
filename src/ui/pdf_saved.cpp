// The saved line in the operator's language; paths shown as they are spelled on disk.
#include "ui/pdf_saved.h"

#include <QCoreApplication>

namespace varnodek {

namespace {

struct PdfSaved {
  Q_DECLARE_TR_FUNCTIONS(PdfSaved)
};

QString pathText(const std::filesystem::path& path) {
  const std::u8string utf8 = path.u8string();
  return QString::fromUtf8(reinterpret_cast<const char*>(utf8.data()), static_cast<qsizetype>(utf8.size()));
}

}  // namespace

void showPdfSaved(const report::PdfResult& result, const std::function<void(const QString&)>& say,
                  const FileOpener& openFile) {
  if (!result.ok) {
    say(PdfSaved::tr("无法保存: %1: %2").arg(pathText(result.path), result.problem));
    return;
  }
  say(PdfSaved::tr("已保存 %1").arg(pathText(result.path)));
  if (openFile) openFile(pathText(result.path));
}

}  // namespace varnodek
