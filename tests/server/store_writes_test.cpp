/*
 * Checks which expectedRevision values in a request body let a write through when the store stands
 * at revision 7. Each table row is parsed as JSON, read with readExpectedRevision and compared by
 * revisionMatches.
 */
#include "server/store_writes.h"

#include <gtest/gtest.h>

#include <boost/json/parse.hpp>

namespace lumaro::server {
namespace {

struct RevisionCase {
  std::string name;
  std::string body;
  // Whether the write may go ahead at revision 7.
  bool matchesSeven;
};

class ExpectedRevisionTable : public ::testing::TestWithParam<RevisionCase> {};

TEST_P(ExpectedRevisionTable, MatchesOnlyTheCurrentRevision) {
  const auto& c = GetParam();
  const auto expected = readExpectedRevision(boost::json::parse(c.body).as_object());
  EXPECT_EQ(revisionMatches(expected, 7), c.matchesSeven);
}

// An absent or null revision matches, so such a write is unconditional. Anything present but
// unreadable must not be taken for absent: "" and {} are refused. The huge values check that
// overflow neither wraps nor cuts a number down to a match. The row names become test names, so
// they must be unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Table, ExpectedRevisionTable,
    ::testing::Values(RevisionCase{"absent", "{}", true}, RevisionCase{"null", R"({"expectedRevision":null})", true},
                      RevisionCase{"string", R"({"expectedRevision":"7"})", true},
                      RevisionCase{"number", R"({"expectedRevision":7})", true},
                      RevisionCase{"wholeDouble", R"({"expectedRevision":7.0})", true},
                      RevisionCase{"padded", R"({"expectedRevision":" 7 "})", true},
                      RevisionCase{"older", R"({"expectedRevision":"6"})", false},
                      RevisionCase{"fraction", R"({"expectedRevision":7.5})", false},
                      RevisionCase{"text", R"({"expectedRevision":"sette"})", false},
                      RevisionCase{"empty", R"({"expectedRevision":""})", false},
                      RevisionCase{"huge", R"({"expectedRevision":"70000000000000000000000"})", false},
                      RevisionCase{"hugeNumber", R"({"expectedRevision":18446744073709551615})", false},
                      RevisionCase{"object", R"({"expectedRevision":{}})", false}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace lumaro::server
