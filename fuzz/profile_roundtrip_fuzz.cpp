// Fuzz target for a grade profile's round trip, the text stored with each session: a text that
// reads as a profile, written and read again, gives the same profile and the same text.
#include <QString>
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_check.h"
#include "sorting/grading.h"
#include "workbench/profile_json.h"

namespace {

void check(bool ok, int line = __builtin_LINE()) { fuzzCheck(ok, "profile_roundtrip_fuzz", line); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  QString problem;
  const auto profile = varnodek::profileFromJson(text, &problem);
  if (!profile) {
    check(!problem.isEmpty());
    return 0;
  }
  check(varnodek::sorting::profileProblem(*profile).empty());
  const std::string written = varnodek::profileToJson(*profile);
  const auto back = varnodek::profileFromJson(written);
  check(back.has_value());
  check(*back == *profile);
  check(varnodek::profileToJson(*back) == written);
  return 0;
}
