// QPdfWriter on the scratch file's descriptor. QPdfWriter reports no write errors of its
// own, so the file's error is read after QPainter::end() and the bytes are read back.
#include "report/pdf_publish.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QFile>
#include <QPainter>
#include <QPdfWriter>
#include <array>
#include <cerrno>

#include "util/version.h"

namespace varnodek::report {

namespace {

struct PdfPublish {
  Q_DECLARE_TR_FUNCTIONS(PdfPublish)
};

constexpr std::string_view kPdfHeader = "%PDF-";
constexpr std::string_view kPdfTrailer = "%%EOF";
// The trailer is within the last bytes (a line end may follow it).
constexpr std::size_t kTrailerWindow = 64;

int writePdf(const ScratchFile& scratch, const PdfSetup& setup, const PdfPaint& paint, QString& problem) {
  QFile out;
  if (!out.open(scratch.fd, QIODevice::WriteOnly, QFileDevice::DontCloseHandle)) {
    problem = out.errorString();
    return EIO;
  }
  {
    QPdfWriter writer(&out);
    writer.setResolution(setup.resolution);
    writer.setPageLayout(setup.layout);
    writer.setTitle(setup.title);
    writer.setCreator(QStringLiteral("Varnodek %1").arg(QString::fromLatin1(kVersion)));
    QPainter painter;
    if (!painter.begin(&writer)) {
      problem = PdfPublish::tr("无法开始绘制PDF");
      return EIO;
    }
    problem = paint(writer, painter);
    painter.end();
  }
  if (!out.flush() || out.error() != QFileDevice::NoError) {
    if (problem.isEmpty()) problem = out.errorString();
    return EIO;
  }
  return problem.isEmpty() ? 0 : ECANCELED;
}

// The file read back: a PDF header at the start and its end-of-file mark at the end, so a
// short or cut file is never published.
int checkPdf(const ScratchFile& scratch) {
  std::array<char, kTrailerWindow> buf{};
  if (::pread(scratch.fd, buf.data(), kPdfHeader.size(), 0) != static_cast<ssize_t>(kPdfHeader.size()) ||
      std::string_view(buf.data(), kPdfHeader.size()) != kPdfHeader)
    return EIO;
  const off_t size = ::lseek(scratch.fd, 0, SEEK_END);
  if (size < static_cast<off_t>(kPdfHeader.size() + kPdfTrailer.size())) return EIO;
  const off_t from = size > static_cast<off_t>(buf.size()) ? size - static_cast<off_t>(buf.size()) : 0;
  const ssize_t got = ::pread(scratch.fd, buf.data(), buf.size(), from);
  if (got <= 0) return EIO;
  return std::string_view(buf.data(), static_cast<std::size_t>(got)).find(kPdfTrailer) == std::string_view::npos ? EIO
                                                                                                                 : 0;
}

PdfResult result(const ExportResult& r, const QString& problem) {
  PdfResult out{r.ok, r.path, {}};
  if (!r.ok) out.problem = problem.isEmpty() ? QString::fromStdString(r.error) : problem;
  return out;
}

}  // namespace

PdfResult publishPdfAt(const std::filesystem::path& file, const PdfSetup& setup, const PdfPaint& paint,
                       const ExportFileHooks& hooks) {
  QString problem;
  const ExportResult r = writeFileAt(
      file, [&](const ScratchFile& scratch) { return writePdf(scratch, setup, paint, problem); }, checkPdf, hooks);
  return result(r, problem);
}

PdfResult publishNumberedPdf(const std::filesystem::path& folder, std::string_view baseName, const PdfSetup& setup,
                             const PdfPaint& paint, const ExportFileHooks& hooks) {
  QString problem;
  const ExportResult r = writeNumberedFile(
      folder, baseName, ".pdf", [&](const ScratchFile& scratch) { return writePdf(scratch, setup, paint, problem); },
      checkPdf, hooks);
  return result(r, problem);
}

void useOffscreenPlatform() { qputenv("QT_QPA_PLATFORM", "offscreen"); }

}  // namespace varnodek::report
