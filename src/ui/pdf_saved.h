// What a window says once it has written a report's PDF: where it went (and the file shown
// with the desktop's viewer), or why it could not.
#pragma once

#include <QString>
#include <functional>

#include "report/pdf_publish.h"
#include "ui/dialogs.h"

namespace varnodek {

// "已保存 PATH" or "无法保存: PATH: why" through say; the file opened when saved.
void showPdfSaved(const report::PdfResult& result, const std::function<void(const QString&)>& say,
                  const FileOpener& openFile);

}  // namespace varnodek
