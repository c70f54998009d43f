// Fuzz target for the profiles file's text: any bytes are read without a crash; a text that
// is taken holds profiles that pass the checks, and written back it reads as the same.
#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>

#include "fuzz_check.h"
#include "sorting/grading.h"
#include "workbench/profile_store.h"

namespace {

void check(bool ok, int line = __builtin_LINE()) { fuzzCheck(ok, "profiles_fuzz", line); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The store reads no file past this size.
  if (size > varnodek::kMaxProfilesFileBytes) return 0;
  const QByteArray text(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  QString why;
  const auto profiles = varnodek::profilesFromJsonText(text, why);
  // Either profiles or a reason, never both and never neither.
  check(profiles.empty() != why.isEmpty());
  if (profiles.empty()) return 0;
  check(profiles.size() <= varnodek::kMaxProfiles);
  for (const auto& p : profiles) check(varnodek::sorting::profileProblem(p).empty());
  QString again;
  const auto back = varnodek::profilesFromJsonText(varnodek::profilesToJsonText(profiles), again);
  check(again.isEmpty());
  check(back == profiles);
  return 0;
}
