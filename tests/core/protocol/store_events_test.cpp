/*
 * Feeds server-sent event text to a stream parser and compares the store events its callback
 * receives with the expected ones. The table pairs a body with its events, and one parameterised
 * test replays that body whole, cut in two and byte by byte. A shared helper does the feeding,
 * calls finish and returns what was collected. The remaining tests cover the line length limit and
 * the reading of a single data payload without a stream around it.
 */
#include "core/protocol/store_events.h"

#include <gtest/gtest.h>

#include <set>

namespace lumaro::protocol {
namespace {

// The transparent comparator std::less<> lets knownKind look up a string_view without first
// building a std::string.
const std::set<std::string, std::less<>> KINDS{"patchProduct", "enqueuePrice", "put", "integrationPricesPending"};

bool knownKind(std::string_view kind) { return KINDS.contains(kind); }

// The cuts are absolute offsets in ascending order, so {2, 5} on eight bytes feeds 2, 3 and 3
// bytes. The call to finish after the last piece matters: a body that ends without a blank line
// has its last event delivered there.
std::vector<StoreLiveEvent> parseInChunks(std::string_view body, const std::vector<std::size_t>& cuts) {
  std::vector<StoreLiveEvent> events;
  StoreEventStreamParser parser(knownKind, [&](StoreLiveEvent event) { events.push_back(std::move(event)); });
  std::size_t start = 0;
  for (auto cut : cuts) {
    parser.feed(body.substr(start, cut - start));
    start = cut;
  }
  parser.feed(body.substr(start));
  parser.finish();
  return events;
}

StoreLiveEvent event(std::string revision, std::vector<std::string> productIds, std::vector<std::string> kinds,
                     std::string actor = "u1") {
  return {"s1", std::move(revision), std::move(actor), std::move(productIds), std::move(kinds)};
}

struct StreamCase {
  std::string name;
  std::string body;
  std::vector<StoreLiveEvent> events;
};

class StoreEventStream : public ::testing::TestWithParam<StreamCase> {};

// Every way of cutting the body in two, and one byte at a time, gives the same events.
TEST_P(StoreEventStream, DeliversTheSameEventsWhereverChunksEnd) {
  const auto& c = GetParam();
  EXPECT_EQ(parseInChunks(c.body, {}), c.events);
  // Cuts run from 1 to size - 1, so neither piece is empty. They also fall between \r and \n and
  // inside the multi-byte characters of the table.
  for (std::size_t cut = 1; cut < c.body.size(); ++cut) {
    ASSERT_EQ(parseInChunks(c.body, {cut}), c.events) << "cut at " << cut;
  }
  std::vector<std::size_t> everyByte;
  for (std::size_t i = 1; i < c.body.size(); ++i) everyByte.push_back(i);
  EXPECT_EQ(parseInChunks(c.body, everyByte), c.events);
}

const std::string REVISION_7 =
    R"({"storeId":"s1","revision":"7","actorUserId":"u1","productIds":["p1"],"kinds":["patchProduct"]})";

// In numericRevisionDropped the revision is the number 11 and not a text, so that event is lost
// while the one after it still arrives. In nameResetsAfterEachEvent the blank line ends the named
// event, and the data that follows has no name and yields nothing. The brackets of
// missingArraysDropped show that an absent productIds is refused, whereas an empty one is accepted
// in dataOverTwoLines.
INSTANTIATE_TEST_SUITE_P(
    Table, StoreEventStream,
    ::testing::Values(
        StreamCase{"oneEvent", "event: store_revision\ndata: " + REVISION_7 + "\n\n", {event("7", {"p1"}, {"patchProduct"})}},
        StreamCase{"crlfAndComments",
                   ": keep-alive\r\n\r\nevent: store_revision\r\ndata: " + REVISION_7 + "\r\n\r\n: ping\r\n",
                   {event("7", {"p1"}, {"patchProduct"})}},
        StreamCase{"dataOverTwoLines",
                   "event:store_revision\ndata:{\"storeId\":\"s1\",\"revision\":\"8\",\ndata: \"actorUserId\":\"u1\","
                   "\"productIds\":[],\"kinds\":[\"put\"]}\n\n",
                   {event("8", {}, {"put"})}},
        StreamCase{"lastEventWithoutBlankLine", "event: store_revision\ndata: " + REVISION_7,
                   {event("7", {"p1"}, {"patchProduct"})}},
        StreamCase{"multiByteCharacters",
                   "event: store_revision\ndata: {\"storeId\":\"s1\",\"revision\":\"9\",\"actorUserId\":\"Niccolò\","
                   "\"productIds\":[\"caffè-€\"],\"kinds\":[\"enqueuePrice\"]}\n\n",
                   {event("9", {"caffè-€"}, {"enqueuePrice"}, "Niccolò")}},
        StreamCase{"unknownKindsAndNonStringIdsDropped",
                   "event: store_revision\ndata: {\"storeId\":\"s1\",\"revision\":\"10\",\"actorUserId\":\"integration\","
                   "\"productIds\":[\"p1\",2,null],\"kinds\":[\"frobnicate\",\"integrationPricesPending\",3]}\n\n",
                   {event("10", {"p1"}, {"integrationPricesPending"}, "integration")}},
        StreamCase{"numericRevisionDropped",
                   "event: store_revision\ndata: {\"storeId\":\"s1\",\"revision\":11,\"actorUserId\":\"u1\","
                   "\"productIds\":[],\"kinds\":[]}\n\nevent: store_revision\ndata: " + REVISION_7 + "\n\n",
                   {event("7", {"p1"}, {"patchProduct"})}},
        StreamCase{"missingArraysDropped",
                   "event: store_revision\ndata: {\"storeId\":\"s1\",\"revision\":\"1\",\"actorUserId\":\"u1\","
                   "\"kinds\":[]}\n\n",
                   {}},
        StreamCase{"otherNamesAndBrokenJsonIgnored",
                   "data: " + REVISION_7 + "\n\nevent: hello\ndata: " + REVISION_7 +
                       "\n\nevent: store_revision\ndata: {\"storeId\":\n\nid: 5\nretry: 10\n\n",
                   {}},
        StreamCase{"nameResetsAfterEachEvent",
                   "event: store_revision\n\ndata: " + REVISION_7 + "\n\n", {}}),
    [](const auto& info) { return info.param.name; });

TEST(StoreEventStreamLimits, AnOverlongLineIsDroppedAndTheStreamGoesOn) {
  // With the six bytes of "data: " the line is 16 bytes past the limit before its newline.
  const std::string huge = "data: " + std::string(StoreEventStreamParser::MAX_LINE_BYTES + 10, 'x') + "\n";
  const std::string body = "event: store_revision\n" + huge + "\nevent: store_revision\ndata: " + REVISION_7 + "\n\n";
  // The body has to be longer than 3,000,000 bytes, because substr throws when a start lies past
  // the end. The first event loses its data line and so delivers nothing.
  EXPECT_EQ(parseInChunks(body, {100, 1'000'000, 3'000'000}), std::vector{event("7", {"p1"}, {"patchProduct"})});
}

// Apart from the values that are no object and the empty object, each text has one member of the
// wrong type: a numeric storeId, a null actorUserId, or an object for productIds.
TEST(ParseStoreLiveEvent, RefusesWhatIsNotAnEventObject) {
  for (const auto* data : {"[]", "null", "\"x\"", "{}", R"({"storeId":1,"revision":"1","actorUserId":"u","productIds":[],"kinds":[]})",
                           R"({"storeId":"s","revision":"1","actorUserId":null,"productIds":[],"kinds":[]})",
                           R"({"storeId":"s","revision":"1","actorUserId":"u","productIds":{},"kinds":[]})"}) {
    EXPECT_FALSE(parseStoreLiveEvent(data, knownKind).has_value()) << data;
  }
}

// The client id is optional: when it is missing or is a number it reads as an empty text, and the
// event is still accepted.
TEST(ParseStoreLiveEvent, ReadsTheWritingClientWhenItIsNamed) {
  const struct {
    const char* data;
    const char* clientId;
  } cases[] = {
      {R"({"storeId":"s","revision":"1","actorUserId":"u","productIds":[],"kinds":[],"actorClientId":"c-1"})", "c-1"},
      {R"({"storeId":"s","revision":"1","actorUserId":"u","productIds":[],"kinds":[]})", ""},
      {R"({"storeId":"s","revision":"1","actorUserId":"u","productIds":[],"kinds":[],"actorClientId":7})", ""},
  };
  for (const auto& c : cases) {
    const auto event = parseStoreLiveEvent(c.data, knownKind);
    ASSERT_TRUE(event.has_value()) << c.data;
    EXPECT_EQ(event->actorClientId, c.clientId) << c.data;
  }
}

}  // namespace
}  // namespace lumaro::protocol
