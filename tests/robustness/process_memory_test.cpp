// The resident-memory probe sees memory that is touched and given back, so a flat figure
// in the soak means flat memory and not a probe that reads nothing.
#include "robustness/process_memory.h"

#include <gtest/gtest.h>
#include <sys/mman.h>

#include <cstring>

namespace varnodek::test {
namespace {

constexpr std::size_t kMiB = std::size_t{1} << 20;
constexpr std::size_t kBlock = 32 * kMiB;

TEST(ResidentMemory, GrowsByATouchedBlockAndShrinksWhenItIsUnmapped) {
  const auto before = residentBytes();
  ASSERT_TRUE(before.has_value());
  EXPECT_GT(*before, 0u);

  // Mapped directly, so no allocator keeps the pages after the unmap.
  void* block = ::mmap(nullptr, kBlock, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(block, MAP_FAILED);
  std::memset(block, 1, kBlock);
  const auto touched = residentBytes();
  ::munmap(block, kBlock);
  const auto after = residentBytes();

  ASSERT_TRUE(touched.has_value());
  ASSERT_TRUE(after.has_value());
  // Other threads may allocate meanwhile; the block itself dominates both differences.
  EXPECT_GE(*touched, *before + kBlock / 2);
  EXPECT_LE(*after + kBlock / 2, *touched);
}

}  // namespace
}  // namespace varnodek::test
