// Program start: the application titled "Project", its options (--sort opens the sorting
// workbench with a new session, --round SITE/STRING the maintenance round's window on that
// string, --lang en|zh the language for this run), the main window,
// the event loop until the window closes; without a display (or one that does not answer),
// one line saying how to run it anyway.
#include <QCommandLineParser>
#include <cstdio>
#include <cstring>
#include <memory>

#include "ui/display_check.h"
#include "ui/host_application.h"
#include "ui/main_window.h"
#include "util/version.h"

namespace {

const QString kSortOption = QStringLiteral("sort");
const QString kLangOption = QStringLiteral("lang");
const QString kRoundOption = QStringLiteral("round");

}  // namespace

int main(int argc, char** argv) {
  // Answered before the application exists, so it works without a display too.
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--version") == 0) {
      std::printf("varnodek %s\n", varnodek::kVersion);
      return 0;
    }
  }
  // Qt aborts in the application's constructor when there is no display, or one that does
  // not answer. Without one (and for --help, which never needs one) a core application reads
  // the arguments, then one line says why there is no window.
  const bool display = !varnodek::helpAsked(argc, argv) && varnodek::displayGiven(argc, argv);
  const std::unique_ptr<QCoreApplication> app = display ? std::make_unique<varnodek::HostApplication>(argc, argv)
                                                        : std::make_unique<QCoreApplication>(argc, argv);
  QCommandLineParser parser;
  parser.setApplicationDescription(QStringLiteral("Varnodek 电池内阻测试仪上位机"));
  // Not addHelpOption(): its --help-all would be one more option to answer.
  const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("显示本帮助"));
  parser.addOption(help);
  const QCommandLineOption sort(kSortOption, QStringLiteral("打开电池分选窗口，以新的分选会话直接开始采集（并提示未结束的会话）"));
  parser.addOption(sort);
  const QCommandLineOption round(kRoundOption,
                                 QStringLiteral("打开巡检窗口，在该电池组上开始新的巡检（并提示未结束的巡检）"),
                                 QStringLiteral("站点/电池组"));
  parser.addOption(round);
  const QCommandLineOption lang(kLangOption, QStringLiteral("本次使用的界面语言：zh（中文）或 en（English）"),
                                QStringLiteral("zh|en"));
  parser.addOption(lang);
  // Taken before the application was made; listed here so --help shows it.
  parser.addOption(QCommandLineOption(QStringLiteral("version"), QStringLiteral("显示版本号")));
  // A window application takes Qt's own options (-platform ...) out of the arguments before
  // these are read; a core application leaves them, so the display ones are passed over here.
  const QStringList arguments = QCoreApplication::arguments();
  if (!parser.parse(display ? arguments : varnodek::withoutDisplayOptions(arguments))) {
    std::fprintf(stderr, "varnodek: %s See varnodek --help\n", qUtf8Printable(parser.errorText()));
    return 1;
  }
  if (parser.isSet(help)) {
    std::fputs(qUtf8Printable(parser.helpText()), stdout);
    return 0;
  }
  if (!parser.positionalArguments().isEmpty()) {
    std::fprintf(stderr, "varnodek: Unexpected argument '%s'. See varnodek --help\n",
                 qUtf8Printable(parser.positionalArguments().front()));
    return 1;
  }
  varnodek::WindowSeams seams;
  if (parser.isSet(lang)) {
    seams.language = varnodek::languageFromCode(parser.value(lang));
    if (!seams.language) {
      std::fprintf(stderr, "varnodek: --lang takes en or zh, not '%s'. See varnodek --help\n",
                   qUtf8Printable(parser.value(lang)));
      return 1;
    }
  }
  if (parser.isSet(round) && !parser.value(round).contains(u'/')) {
    std::fprintf(stderr, "varnodek: --round takes SITE/STRING, not '%s'. See varnodek --help\n",
                 qUtf8Printable(parser.value(round)));
    return 1;
  }
  if (!display) {
    std::fputs(varnodek::kNoDisplayLine, stderr);
    return 1;
  }
  varnodek::TForm1 form(std::move(seams));
  form.show();
  if (parser.isSet(sort)) form.openWorkbench();
  if (parser.isSet(round)) form.openRound(parser.value(round));
  return app->exec();
}
