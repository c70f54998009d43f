// Each kind's ID read from the operator's text, its report built by the records' report
// functions and published under its own base name.
#include "ui/report_requests.h"

#include <QDateTime>

#include "log/pack_id.h"
#include "records/battery_report.h"
#include "records/pack_report.h"
#include "records/session_report.h"

namespace varnodek {

namespace {

// Turns a report kind and the ID an operator typed into a numbered PDF, and supplies the
// translated texts around that. makeReportPdf checks the ID in the form its kind needs, has the
// matching records function build the document from the log, and hands it to the PDF writer with
// the kind's base name. Whatever stops it on the way comes back as the result's problem text,
// ready to show. The struct here serves as the translation context of those texts.
struct ReportRequests {
  Q_DECLARE_TR_FUNCTIONS(ReportRequests)
};

QString fromUtf8(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

}  // namespace

QString reportItemText(ReportKind kind) {
  switch (kind) {
    case ReportKind::kSession: return ReportRequests::tr("分选报告PDF…");
    case ReportKind::kPack: return ReportRequests::tr("组包报告PDF…");
    case ReportKind::kBattery: return ReportRequests::tr("电池报告PDF…");
  }
  return {};
}

QString reportNotSavedText(const report::PdfResult& result) {
  // Taken as UTF-8 and not through the platform's narrow encoding, so a folder with Chinese
  // characters in its name reads correctly in the message.
  const std::u8string utf8 = result.path.u8string();
  const QString path =
      QString::fromUtf8(reinterpret_cast<const char*>(utf8.data()), static_cast<qsizetype>(utf8.size()));
  // Both values go in with one call, so a "%2" within the path is not taken for a placeholder.
  return ReportRequests::tr("无法保存: %1: %2").arg(path, result.problem);
}

QString reportQuestion(ReportKind kind) {
  switch (kind) {
    case ReportKind::kSession: return ReportRequests::tr("分选会话的编号（测量记录中的 #）：");
    case ReportKind::kPack: return ReportRequests::tr("组包编号（如 P-0001）：");
    case ReportKind::kBattery: return ReportRequests::tr("电池编号：");
  }
  return {};
}

// The log may be null, which is reported as a problem; past that check it is dereferenced freely.
report::PdfResult makeReportPdf(log::MeasurementLog* log, ReportKind kind, const QString& idText,
                                const std::filesystem::path& folder) {
  report::PdfResult out;
  const QString text = idText.trimmed();
  if (log == nullptr) {
    out.problem = ReportRequests::tr("测量记录不可用");
    return out;
  }
  log::LogResult<std::optional<report::ReportDocument>> doc;
  const char* base = "Report";
  switch (kind) {
    case ReportKind::kSession: {
      bool ok = false;
      const qlonglong id = text.toLongLong(&ok);
      // Session numbers start at 1: "12" passes, while "0", "-3" and "12a" are refused before the
      // log is asked.
      if (!ok || id < 1) {
        out.problem = ReportRequests::tr("“%1”不是分选会话的编号").arg(text);
        return out;
      }
      doc = records::sessionReport(*log, id, records::ReportFacts{});
      break;
    }
    case ReportKind::kPack: {
      const auto id = log::packIdFromText(text.toStdString());
      if (!id) {
        out.problem = ReportRequests::tr("组包编号应为 P-0001 这样的形式");
        return out;
      }
      doc = records::packReport(*log, *id, records::ReportFacts{});
      base = "Pack";
      break;
    }
    case ReportKind::kBattery:
      if (text.isEmpty()) {
        out.problem = ReportRequests::tr("请输入电池编号");
        return out;
      }
      doc = records::batteryReport(*log, text.toStdString(), records::ReportFacts{}, QDateTime::currentDateTime());
      base = "Battery";
      break;
  }
  // Two different failures: first a log that could not be read, then one that was read but holds
  // nothing under this ID. The value is looked at after the error is ruled out.
  if (!doc.ok()) {
    out.problem = ReportRequests::tr("读取测量记录失败: %1").arg(fromUtf8(doc.error->message));
    return out;
  }
  if (!doc.value) {
    out.problem = ReportRequests::tr("测量记录中没有 %1").arg(text);
    return out;
  }
  return report::writeNumberedReportPdf(*doc.value, folder, base);
}

}  // namespace varnodek
