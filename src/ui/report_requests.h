// The reports 工具 > 报告 makes: a sorting session's, a pack's or a battery's, by the ID the
// operator types, each as the next numbered PDF in the export folder (ReportN, PackN,
// BatteryN), as the windows' own buttons and varnodek-cli report make them.
#pragma once

#include <QCoreApplication>
#include <QString>
#include <filesystem>

#include "log/measurement_log.h"
#include "report/pdf_publish.h"

namespace varnodek {

enum class ReportKind { kSession, kPack, kBattery };

// The menu item's text and the question asked for the ID, translated.
QString reportItemText(ReportKind kind);
QString reportQuestion(ReportKind kind);
// "无法保存: PATH: why", for a file that could not be written.
QString reportNotSavedText(const report::PdfResult& result);

// The report of the thing the text names (a session's number, P-0001, a battery's ID), or
// why not: a bad ID, nothing of that ID, a log that cannot be read, a file not written.
report::PdfResult makeReportPdf(log::MeasurementLog* log, ReportKind kind, const QString& idText,
                                const std::filesystem::path& folder);

}  // namespace varnodek
