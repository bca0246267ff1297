/*
 * Tests how a request path is turned into a served file and which headers go with it.
 * resolveServedPath asks a callback whether a path exists, so a small fixed table stands in for
 * the real files. Paths not in the table lead to /index.qml, which lets addresses such as /login
 * open the application. Content type and headers are worked out from the path alone, without
 * looking at the table.
 */
#include "core/protocol/served_files.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace lumaro::protocol {
namespace {

// The transparent comparator std::less<> lets contains search with a string_view directly, without
// building a std::string for each lookup.
const std::set<std::string, std::less<>> TABLE{"/index.qml", "/favicon.svg", "/desktop/latest.json",
                                               "/mobile-map.html", "/_headers"};

std::string resolve(std::string_view path) {
  return resolveServedPath(path, [](std::string_view p) { return TABLE.contains(p); });
}

struct ResolveCase {
  std::string request;
  std::string served;
};

class ResolveServedPath : public ::testing::TestWithParam<ResolveCase> {};

TEST_P(ResolveServedPath, AnswersWithTheFileOrTheEntryDocument) {
  EXPECT_EQ(resolve(GetParam().request), GetParam().served);
}

// The query is removed before the lookup: /desktop/latest.json?t=1 is not in the table, but the
// path before the question mark is. An empty request is treated like "/". A directory, an unknown
// script and a path with ".." are all answered with the entry document and not with an error.
INSTANTIATE_TEST_SUITE_P(
    Table, ResolveServedPath,
    ::testing::Values(ResolveCase{"/", "/index.qml"}, ResolveCase{"", "/index.qml"},
                      ResolveCase{"/favicon.svg", "/favicon.svg"},
                      ResolveCase{"/desktop/latest.json", "/desktop/latest.json"},
                      ResolveCase{"/desktop/latest.json?t=1", "/desktop/latest.json"},
                      ResolveCase{"/store/0b5f2c1e-7a34-4d0e-9a51-3f2e8d7c6b5a", "/index.qml"},
                      ResolveCase{"/login", "/index.qml"}, ResolveCase{"/hub#top", "/index.qml"},
                      ResolveCase{"/nope.js", "/index.qml"},
                      ResolveCase{"/desktop/", "/index.qml"},
                      ResolveCase{"/../index.qml", "/index.qml"}));

struct TypeCase {
  std::string path;
  std::string contentType;
};

class ContentTypeForPath : public ::testing::TestWithParam<TypeCase> {};

TEST_P(ContentTypeForPath, FollowsTheExtension) {
  EXPECT_EQ(contentTypeForPath(GetParam().path), GetParam().contentType);
}

// Only the last extension counts, and its letter case does not matter. The dot in /dir.d/file
// belongs to a directory, so that file has no extension. Unknown or absent extensions, and a name
// that merely starts with a dot, fall back to application/octet-stream.
INSTANTIATE_TEST_SUITE_P(
    Table, ContentTypeForPath,
    ::testing::Values(TypeCase{"/index.html", "text/html; charset=utf-8"},
                      TypeCase{"/INDEX.HTML", "text/html; charset=utf-8"},
                      TypeCase{"/index.qml", "text/x-qml; charset=utf-8"},
                      TypeCase{"/assets/main.js", "text/javascript; charset=utf-8"},
                      TypeCase{"/assets/main.css", "text/css; charset=utf-8"},
                      TypeCase{"/desktop/latest.json", "application/json"},
                      TypeCase{"/favicon.svg", "image/svg+xml"},
                      TypeCase{"/apple-touch-icon.png", "image/png"},
                      TypeCase{"/assets/shelf.jpg", "image/jpeg"},
                      TypeCase{"/assets/fonts/roboto.woff2", "font/woff2"},
                      TypeCase{"/assets/fonts/Roboto-Regular.ttf", "font/ttf"},
                      TypeCase{"/_headers", "application/octet-stream"},
                      TypeCase{"/.hidden", "application/octet-stream"},
                      TypeCase{"/archive.tar.zst", "application/octet-stream"},
                      TypeCase{"/dir.d/file", "application/octet-stream"}));

TEST(ResponseHeaders, HtmlDocumentsCarryTheContentSecurityPolicy) {
  const auto headers = responseHeadersForPath("/mobile-map.html");
  // Stops the test before the indexing below could go past the end of the list. The order is fixed
  // as well: the type comes first, then the policy.
  ASSERT_EQ(headers.size(), 2u);
  EXPECT_EQ(headers[0], (std::pair<std::string, std::string>{"Content-Type", "text/html; charset=utf-8"}));
  EXPECT_EQ(headers[1].first, "Content-Security-Policy");
  EXPECT_EQ(headers[1].second, CONTENT_SECURITY_POLICY);
}

TEST(ResponseHeaders, OtherFilesCarryOnlyTheirType) {
  const auto headers = responseHeadersForPath("/desktop/changelog.json");
  // A second header here would mean that the policy is also sent with files that are not HTML.
  ASSERT_EQ(headers.size(), 1u);
  EXPECT_EQ(headers[0].second, "application/json");
}

TEST(ContentSecurityPolicy, NamesEveryDirectiveWithItsSources) {
  const std::string policy(CONTENT_SECURITY_POLICY);
  // The semicolon that ends all but the last entry pins the end of each source list, so adding a
  // source to one of those directives fails the search. The order of the directives is not
  // checked.
  for (const auto* directive :
       {"default-src 'self';", "script-src 'self';", "style-src 'self' 'unsafe-inline';",
        "img-src 'self' asset: http://asset.localhost https: data: blob:;", "font-src 'self' data:;",
        "connect-src 'self' ipc: http://ipc.localhost https: http://localhost:3000 http://localhost:5173;",
        "worker-src 'self' blob:;", "media-src 'self' blob:"}) {
    EXPECT_NE(policy.find(directive), std::string::npos) << directive;
  }
}

}  // namespace
}  // namespace lumaro::protocol
