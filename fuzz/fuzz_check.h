// The fuzz targets' invariant check: a broken one names its target and line, then stops the
// run so that libFuzzer keeps the input.
#pragma once

#include <cstdio>
#include <cstdlib>

inline void fuzzCheck(bool ok, const char* target, int line = __builtin_LINE()) {
  if (ok) return;
  std::fprintf(stderr, "%s: invariant broken at line %d\n", target, line);
  std::abort();
}
