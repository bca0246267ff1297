// Random streams built from the protocol's own pieces, plus noise, through the
// invariants the fuzzer checks (fuzz/store_events_fuzz.cpp).
#include <gtest/gtest.h>

#include <array>
#include <random>

#include "fuzz/store_events_invariants.h"

namespace lumaro::protocol {
namespace {

TEST(StoreEventStreamRandom, ChunkingNeverChangesTheEvents) {
  // The pieces mix both line endings, fields with and without a space after the colon, and one
  // JSON object split over two data lines, which an event stream joins again. The last piece is
  // not valid UTF-8.
  const std::array<std::string, 14> pieces{
      "event: store_revision\n", "event:store_revision\r\n", "event: other\n", "\n", "\r\n", ": keep-alive\n",
      "data: {\"storeId\":\"s\",\"revision\":\"1\",\"actorUserId\":\"u\",\"productIds\":[\"p\",1],\"kinds\":[\"put\",\"x\"]}\n",
      "data: {\"storeId\":\"s\",", "data: \"revision\":\"2\",\"actorUserId\":\"u\",\"productIds\":[],\"kinds\":[]}\n",
      "data: è€😀\n", "id: 3\n", "retry: 100\n", "data:\n", "\xff\xfe"};
  // A fixed seed repeats the same streams on each run with the same standard library, so a failure
  // can be reproduced.
  std::mt19937 random(20261215);
  std::size_t delivered = 0;
  for (int round = 0; round < 3000; ++round) {
    std::string body;
    const int count = std::uniform_int_distribution(1, 12)(random);
    for (int i = 0; i < count; ++i) {
      // About one step in ten adds a random byte, which can break a line or a character anywhere.
      if (std::uniform_int_distribution(0, 9)(random) == 0) {
        body += static_cast<char>(std::uniform_int_distribution(0, 255)(random));
      } else {
        body += pieces[std::uniform_int_distribution<std::size_t>(0, pieces.size() - 1)(random)];
      }
    }
    const auto broken = fuzz::checkStoreEventInvariants(body);
    ASSERT_TRUE(broken.empty()) << broken << " for: " << body;
    delivered += fuzz::eventsOf(body, body.size() + 1).size();
  }
  EXPECT_GT(delivered, 100u);  // the generator does produce real events
}

}  // namespace
}  // namespace lumaro::protocol
