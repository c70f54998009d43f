// The display check: the environment a Qt window needs, read before Qt would abort on its
// absence in the application's constructor.
#include "ui/display_check.h"

#include <cstdlib>
#include <cstring>

namespace varnodek {

namespace {

bool isSet(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0';
}

}  // namespace

bool displayGiven(int argc, char** argv) {
  if (isSet("DISPLAY") || isSet("WAYLAND_DISPLAY") || isSet("QT_QPA_PLATFORM")) return true;
  // Qt takes its own options with one dash or two.
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    if (std::strncmp(arg, "--", 2) == 0) ++arg;
    if (std::strcmp(arg, "-platform") == 0 || std::strcmp(arg, "-display") == 0) return true;
  }
  return false;
}

}  // namespace varnodek
