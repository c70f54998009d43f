// The display check: the environment a Qt window needs, and a connection to the X display it
// names, tried before Qt would abort on its absence in the application's constructor.
#include "ui/display_check.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace varnodek {

namespace {

const char* setValue(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? value : nullptr;
}

// Qt takes its own options with one dash or two.
bool isOption(const char* arg, const char* name) {
  if (std::strncmp(arg, "--", 2) == 0) ++arg;
  return std::strcmp(arg, name) == 0;
}

bool xDisplayAnswers(const char* name) {
  xcb_connection_t* connection = xcb_connect(name, nullptr);
  const bool answers = connection != nullptr && xcb_connection_has_error(connection) == 0;
  xcb_disconnect(connection);
  return answers;
}

}  // namespace

bool displayGiven(int argc, char** argv) {
  if (setValue("QT_QPA_PLATFORM") != nullptr) return true;
  const char* xDisplay = setValue("DISPLAY");
  for (int i = 1; i < argc; ++i) {
    if (isOption(argv[i], "-platform")) return true;
    if (isOption(argv[i], "-display") && i + 1 < argc) xDisplay = argv[i + 1];
  }
  if (xDisplay != nullptr && xDisplayAnswers(xDisplay)) return true;
  return setValue("WAYLAND_DISPLAY") != nullptr;
}

bool helpAsked(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "-h") == 0 || std::strcmp(argv[i], "--help") == 0) return true;
  return false;
}

QStringList withoutDisplayOptions(const QStringList& arguments) {
  QStringList out;
  for (qsizetype i = 0; i < arguments.size(); ++i) {
    QString arg = arguments[i];
    if (arg.startsWith(QStringLiteral("--"))) arg.remove(0, 1);
    if (i > 0 && (arg == QStringLiteral("-platform") || arg == QStringLiteral("-display"))) {
      ++i;  // and its value
      continue;
    }
    out.push_back(arguments[i]);
  }
  return out;
}

}  // namespace varnodek
