// One pale yellow line with a dark border: noticed at once, not mistaken for an error of the list.
#include "ui/server_banner.h"

#include <QLabel>

#include "log/read_store.h"
#include "records/server_texts.h"

namespace varnodek {

namespace {

// The reason shown, kept with the banner for a change of language.
constexpr const char* kProblem = "serverProblem";
constexpr const char* kLine = "serverLine";

void sayFallback(QLabel* banner) {
  const auto problem = static_cast<log::pg::ServerProblem>(banner->property(kProblem).toInt());
  banner->setText(serverFallbackText(problem, banner->property(kLine).toString().toStdString()));
}

}  // namespace

QLabel* makeServerBanner(QWidget* parent) {
  auto* banner = new QLabel(parent);
  banner->setObjectName(QStringLiteral("ServerBanner"));
  banner->setTextFormat(Qt::PlainText);
  banner->setWordWrap(true);
  banner->setStyleSheet(
      QStringLiteral("QLabel { background: #FFF4C2; color: #5A4500; border: 1px solid #C9A100; padding: 4px; }"));
  banner->hide();
  return banner;
}

bool showServerBanner(QLabel* banner, const log::ReadChoice& choice) {
  const bool fallback = choice.source == log::ReadSource::kLocalFallback;
  if (fallback) {
    banner->setProperty(kProblem, static_cast<int>(choice.problem));
    banner->setProperty(kLine, QString::fromStdString(choice.line));
    sayFallback(banner);
  }
  banner->setVisible(fallback);
  return fallback;
}

void retranslateServerBanner(QLabel* banner) {
  if (!banner->isHidden()) sayFallback(banner);
}

}  // namespace varnodek
