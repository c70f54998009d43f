// PDF files drawn by QPdfWriter straight into the export's scratch file, then checked and
// published without replacing anything. Qt Gui only: runs under QGuiApplication on the
// offscreen platform, so the command line can make PDFs without widgets or a display.
#pragma once

#include <QPageLayout>
#include <QString>
#include <filesystem>
#include <functional>
#include <string_view>

#include "export/file_publish.h"

class QPainter;
class QPdfWriter;

namespace varnodek::report {

struct PdfResult {
  bool ok = false;
  std::filesystem::path path;  // the file written, or the one that could not be
  QString problem;             // why not, for the operator, when !ok
};

struct PdfSetup {
  QPageLayout layout;  // the first page's size and margins
  QString title;       // the document's title in its properties
  int resolution = 1200;
};

// Draws the document with a painter already begun on the writer (newPage() between pages).
// Empty when done, else the reason nothing should be published.
using PdfPaint = std::function<QString(QPdfWriter& writer, QPainter& painter)>;

// Publishes exactly file: fails when it exists (a dangling link included) or appears
// meanwhile; the folder must exist. Nothing is left behind on failure.
PdfResult publishPdfAt(const std::filesystem::path& file, const PdfSetup& setup, const PdfPaint& paint,
                       const ExportFileHooks& hooks = {});

// Publishes folder/<baseName>N.pdf for the first free N from 1, the folder made when missing.
PdfResult publishNumberedPdf(const std::filesystem::path& folder, std::string_view baseName, const PdfSetup& setup,
                             const PdfPaint& paint, const ExportFileHooks& hooks = {});

// Painting needs a QGuiApplication, and a QGuiApplication a platform. A program that
// only makes files (the command line) calls this before it makes its QGuiApplication:
// "offscreen" needs no display, and a platform set for the desktop (xcb, wayland) would
// stop the program where there is none.
void useOffscreenPlatform();

}  // namespace varnodek::report
