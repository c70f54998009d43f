// Pack IDs as typed or scanned: the forms taken, the texts refused.
#include "log/pack_id.h"

#include <gtest/gtest.h>

namespace varnodek::log {

TEST(PackId, TextAndBack) {
  EXPECT_EQ(packIdText(1), "P-0001");
  EXPECT_EQ(packIdText(12345), "P-12345");
  const struct {
    const char* text;
    std::optional<RowId> id;
  } cases[] = {{"P-0001", 1}, {"p-12", 12}, {"P12", 12}, {"12", 12}, {"P-12345", 12345},
               {"", std::nullopt}, {"P-", std::nullopt}, {"P-0", std::nullopt}, {"0", std::nullopt},
               {"P--1", std::nullopt}, {"-1", std::nullopt}, {"P-1x", std::nullopt}, {" 1", std::nullopt},
               {"Q-1", std::nullopt}, {"99999999999999999999", std::nullopt}};
  for (const auto& c : cases) EXPECT_EQ(packIdFromText(c.text), c.id) << c.text;
}

}  // namespace varnodek::log
