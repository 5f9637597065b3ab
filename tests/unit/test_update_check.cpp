// The update check against endpoints that answer from a table: which answer
// wins, which error reaches the page, and what counts as newer.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "runtime/core/permission_grant.hpp"
#include "services/updater/update_check.hpp"

namespace {

using velumetra::runtime::Json;
using velumetra::runtime::Result;
using velumetra::runtime::SemanticVersion;
using namespace velumetra::services::updater;

// Runs check_for_update with a Fetcher in place of the network. check() makes one endpoint URL per
// prepared answer; the fetch callback records the URL and headers it is given and returns the
// answer at that position; outcome() folds the result into one short text to compare. The recorded
// URLs show how far a check went before it stopped. Other tests call read_release_manifest,
// fill_endpoint and parse_rfc3339 directly, for exact messages and edge cases.
const UpdateTarget kTarget{"linux", "x86_64", "folder"};

// A request that got no HTTP response at all, as opposed to an HttpAnswer with an error status or
// with a body that failed to arrive.
struct Transport {
  std::string error;
};
using Answer = std::variant<Transport, HttpAnswer>;

HttpAnswer ok(const std::string& body) {
  return {200, body};
}
// The body counts as received but empty, so the status code alone has to decide.
HttpAnswer status(long code) {
  return {code, std::string()};
}

// Taking a Json by value lets the cases write their fields as a brace list.
std::string manifest(Json fields) {
  return fields.dump();
}

// A platform table with a package for every key of this build's target.
Json ours() {
  // Holds one key, system, architecture and bundle type joined by dashes; the shorter fallback key
  // `linux-x86_64` has cases of its own.
  return {{"linux-x86_64-folder",
           {{"url", "https://dl.example/velumetra-folder.tar.gz"}, {"signature", "c2ln"}}}};
}

struct Fetcher {
  explicit Fetcher(std::vector<Answer> given) : answers(std::move(given)) {}

  std::vector<Answer> answers;  // one per endpoint, in order
  std::vector<std::string> urls;
  std::vector<HttpHeaders> headers;

  FetchManifest fetch() {
    // The callback captures this object, so the Fetcher has to stay in place for as long as the
    // check runs.
    return [this](const std::string& url, const HttpHeaders& sent) -> Result<HttpAnswer> {
      urls.push_back(url);
      headers.push_back(sent);
      // The URL was recorded just above, so size minus one is the index of this call: 0 for the
      // first. A request beyond the prepared answers makes at() throw.
      const auto& answer = answers.at(urls.size() - 1);
      if (const auto* failure = std::get_if<Transport>(&answer)) {
        return velumetra::runtime::fail(failure->error);
      }
      // Error statuses are returned as ordinary answers, because judging them is the work of the
      // check.
      return std::get<HttpAnswer>(answer);
    };
  }
};

Result<std::optional<AvailableUpdate>> check(Fetcher& fetcher, const char* current = "1.0.0") {
  CheckRequest request;
  for (std::size_t i = 0; i < fetcher.answers.size(); ++i) {
    request.endpoints.push_back("https://updates" + std::to_string(i) + ".example/latest.json");
  }
  request.current_version = SemanticVersion::parse(current).value();
  request.target = kTarget;
  return check_for_update(request, fetcher.fetch());
}

// What a check ended with: "none", "update <version>" or "error <text>".
std::string outcome(const Result<std::optional<AvailableUpdate>>& result) {
  // The error has to be ruled out before value() is read. A success with an empty optional means
  // that nothing newer was found, which is not an error.
  if (!result) return "error " + result.error().message;
  if (!result.value()) return "none";
  return "update " + result.value()->manifest.version.to_string();
}

// A release of 1.1.0 with one more member nested `depth` arrays deep.
std::string nested(std::size_t depth) {
  // Valid and newer in every other respect, so a refusal can only come from the depth.
  std::string deep = manifest({{"version", "1.1.0"}, {"platforms", ours()}});
  // Removes the closing brace to make room for one more member, which then closes the object
  // again. With depth 2 the text ends in ,"deep":[[]]}.
  deep.pop_back();
  deep += ",\"deep\":" + std::string(depth, '[') + std::string(depth, ']') + "}";
  return deep;
}

TEST(UpdateCheck, DecidesFromTheEndpointsAnswers) {
  const std::string newer = manifest({{"version", "1.1.0"}, {"platforms", ours()}});
  // Valid JSON that lacks the version, so it fails as a manifest and not as a body.
  const std::string broken = manifest({{"platforms", ours()}});
  const std::string missing_version = "error missing field `version` in the release manifest";
  // Lists the keys in order of preference, the bundle-type key first. The same error is expected
  // when the version is not newer, so the platforms are looked up before the versions can settle
  // the matter.
  const std::string platforms_message =
      "error None of the fallback platforms `[\"linux-x86_64-folder\", \"linux-x86_64\"]` were "
      "found in the response `platforms` object";
  struct Case {
    // Printed with a failure, to tell which row of the table it was.
    const char* what;
    std::vector<Answer> answers;
    // In the form outcome() writes; a `*` in it turns the comparison into a pattern match.
    std::string expected;
    std::size_t endpoints_asked;
  };
  // The rows fix what ends the loop. A 204, a good manifest, a body that is not JSON, breaks off
  // or nests too deep stops at that endpoint. A transport error, a 404 or an invalid manifest
  // moves on to the next one. If no endpoint delivers, the recorded error is returned: a 404 does
  // not replace an earlier one, so "Connection refused" or the missing `version` survives it, and
  // the general "Could not fetch" text appears when a 404 is all there was. For depth, nested(60)
  // has 60 arrays inside one object, 61 levels against the limit of 64.
  const Case cases[] = {
      {"204 ends the check at once", {status(204), ok(newer)}, "none", 1},
      {"a newer release", {ok(newer)}, "update 1.1.0", 1},
      {"the same version",
       {ok(manifest({{"version", "1.0.0"}, {"platforms", ours()}}))},
       "none",
       1},
      {"leading v characters are dropped",
       {ok(manifest({{"version", "vv1.0.1"}, {"platforms", ours()}}))},
       "update 1.0.1",
       1},
      {"build metadata ranks above",
       {ok(manifest({{"version", "1.0.0+5"}, {"platforms", ours()}}))},
       "update 1.0.0+5",
       1},
      {"a pre-release ranks below",
       {ok(manifest({{"version", "1.0.0-beta"}, {"platforms", ours()}}))},
       "none",
       1},
      {"an older release",
       {ok(manifest({{"version", "0.9.9"}, {"platforms", ours()}}))},
       "none",
       1},
      {"`name` stands for `version`",
       {ok(manifest({{"name", "1.2.0"}, {"platforms", ours()}}))},
       "update 1.2.0",
       1},
      {"only the fallback key",
       {ok(manifest(
           {{"version", "1.1.0"},
            {"platforms",
             {{"linux-x86_64", {{"url", "https://dl.example/p"}, {"signature", "s"}}}}}}))},
       "update 1.1.0",
       1},
      {"only other platforms, newer",
       {ok(manifest(
           {{"version", "1.1.0"},
            {"platforms",
             {{"darwin-x86_64", {{"url", "https://dl.example/p"}, {"signature", "s"}}}}}}))},
       platforms_message,
       1},
      {"only other platforms, not newer",
       {ok(manifest(
           {{"version", "1.0.0"},
            {"platforms",
             {{"windows-x86_64", {{"url", "https://dl.example/p"}, {"signature", "s"}}}}}}))},
       platforms_message,
       1},
      {"flat url and signature",
       {ok(manifest({{"version", "1.1.0"}, {"url", "https://dl.example/p"}, {"signature", "s"}}))},
       "update 1.1.0",
       1},
      {"transport error, then 404",
       {Transport{"Connection refused"}, status(404)},
       "error Connection refused",
       2},
      {"a single 404",
       {status(404)},
       "error Could not fetch a valid release JSON from the remote",
       1},
      {"a bad manifest, then a good one", {ok(broken), ok(newer)}, "update 1.1.0", 2},
      {"a good manifest stops the loop", {ok(newer), Transport{"never asked"}}, "update 1.1.0", 1},
      {"a bad manifest, then 404", {ok(broken), status(404)}, missing_version, 2},
      {"a body that is not JSON ends at once",
       {ok("<html>"), ok(newer)},
       // The reader's own words are its business; that it is an error and says where is ours.
       "error *line 1, column 1*",
       1},
      {"a body that failed to arrive ends at once",
       {HttpAnswer{200, velumetra::runtime::fail("Connection reset by peer")}, ok(newer)},
       "error Connection reset by peer",
       1},
      {"no endpoints", {}, "error Updater does not have any endpoints set.", 0},
      {"nesting within the limit", {ok(nested(60))}, "update 1.1.0", 1},
      {"a manifest nested 100,000 deep ends at once",
       {ok(nested(100'000)), ok(newer)},
       "error The release manifest nests deeper than 64 levels, the limit",
       1},
      {"brackets inside strings are not nesting",
       {ok(manifest({{"version", "1.1.0"},
                     {"notes", std::string(1000, '[') + "\\\"{"},
                     {"platforms", ours()}}))},
       "update 1.1.0",
       1},
      {"a malformed entry for another platform is none of this build's business",
       {ok(manifest(
           {{"version", "1.1.0"},
            {"platforms",
             {{"darwin-aarch64", {{"url", "/relative.tar.gz"}, {"signature", "s"}}},
              {"windows-x86_64", "not an entry"},
              {"linux-x86_64-folder", {{"url", "https://dl.example/p"}, {"signature", "s"}}}}}}))},
       "update 1.1.0",
       1},
      {"a malformed entry of this build's fallback key fails",
       {ok(manifest(
           {{"version", "1.1.0"},
            {"platforms",
             {{"linux-x86_64", {{"url", "/relative.tar.gz"}, {"signature", "s"}}},
              {"linux-x86_64-folder", {{"url", "https://dl.example/p"}, {"signature", "s"}}}}}}))},
       "error invalid value for `url`: invalid URL `/relative.tar.gz`: relative URL without a "
       "base",
       1},
  };
  for (const auto& c : cases) {
    // A new Fetcher for each row, so the list of URLs starts empty.
    Fetcher fetcher{c.answers};
    const auto found = outcome(check(fetcher));
    // Only the row for text that is not JSON uses a pattern, since the wording there belongs to
    // the JSON reader. The others are compared exactly, so even a small change in a message that
    // reaches the page shows.
    if (std::string_view(c.expected).find('*') == std::string_view::npos) {
      EXPECT_EQ(found, c.expected) << c.what;
    } else {
      EXPECT_TRUE(velumetra::runtime::matches_pattern(c.expected, found))
          << c.what << ": " << found;
    }
    // Catches a check that gets the right result but asks too many endpoints: after a 204 the
    // second one must stay unasked, although it offers a newer release.
    EXPECT_EQ(fetcher.urls.size(), c.endpoints_asked) << c.what;
  }
}

TEST(UpdateCheck, RefusesManifestsThatAreNotValid) {
  // The last case wraps this in an array, so it is the outer type that gets refused.
  const Json package = {{"url", "https://dl.example/p"}, {"signature", "s"}};
  // Each text is the complete message. Flat manifests and platform entries word a missing field
  // differently: "the `url` field was not set" against "missing field `url` in platform entry".
  // Wrong types and wrong values are also told apart: the number 110 is an invalid type for
  // `version`, the string "1.1" an invalid value.
  const std::pair<Json, std::string> cases[] = {
      {{{"platforms", ours()}}, "missing field `version` in the release manifest"},
      {{{"version", 110}, {"platforms", ours()}},
       "invalid type for `version` in the release manifest: expected a string"},
      {{{"version", "1.1"}, {"platforms", ours()}},
       "invalid value for `version`: a version needs exactly three numbers: major.minor.patch"},
      {{{"version", "1.1.0"}, {"signature", "s"}},
       "the `url` field was not set on the updater response"},
      {{{"version", "1.1.0"}, {"url", "https://dl.example/p"}},
       "the `signature` field was not set on the updater response"},
      {{{"version", "1.1.0"}, {"url", "/p.tar.gz"}, {"signature", "s"}},
       "invalid value for `url`: invalid URL `/p.tar.gz`: relative URL without a base"},
      {{{"version", "1.1.0"}, {"platforms", {{"linux-x86_64", {{"signature", "s"}}}}}},
       "missing field `url` in platform entry `linux-x86_64`"},
      {{{"version", "1.1.0"}, {"platforms", {{"linux-x86_64", {{"url", "https://dl.example/p"}}}}}},
       "missing field `signature` in platform entry `linux-x86_64`"},
      {{{"version", "1.1.0"},
        {"platforms", {{"linux-x86_64", {{"url", "p"}, {"signature", "s"}}}}}},
       "invalid value for `url`: invalid URL `p`: relative URL without a base"},
      {{{"version", "1.1.0"}, {"platforms", "linux"}},
       "invalid type for `platforms` in the release manifest: expected an object"},
      {{{"version", "1.1.0"}, {"pub_date", "2026-02-30T10:00:00Z"}, {"platforms", ours()}},
       "invalid value for `pub_date`: not an RFC 3339 date-time: the day is out of range"},
      {{{"version", "1.1.0"}, {"pub_date", "2026-01-10 10:00"}, {"platforms", ours()}},
       "invalid value for `pub_date`: not an RFC 3339 date-time: the time must read hh:mm:ss"},
      {{{"version", "1.1.0"}, {"pub_date", "2026-01-10T10:00:00"}, {"platforms", ours()}},
       "invalid value for `pub_date`: not an RFC 3339 date-time: the time must end with \"Z\" or "
       "an "
       "offset +hh:mm"},
      {Json::array({package}), "invalid type for the release manifest: expected a JSON object"},
  };
  for (const auto& [json, expected] : cases) {
    // The keys decide which platform entries are examined, so the entries under `linux-x86_64` are
    // checked here as this target's fallback.
    const auto read = read_release_manifest(json, kTarget.keys());
    // Fatal, because error() on the next line needs a failed result.
    ASSERT_FALSE(read.ok()) << json.dump();
    EXPECT_EQ(read.error().message, expected) << json.dump();
  }
}

TEST(UpdateCheck, DescribesTheReleaseItFound) {
  // Mixes what a manifest may contain: a leading v, a lower-case t in the date, a flat url next to
  // `platforms`, both keys of this target, and the additional members `size` and `extra`, which
  // must not cause a refusal.
  const Json received = {
      {"version", "v1.1.0"},
      {"notes", "Plus rapide"},
      {"pub_date", "2026-03-01t08:30:05.250+01:00"},
      {"url", "https://ignored.example/p"},
      {"platforms",
       {{"linux-x86_64", {{"url", "https://dl.example/fallback"}, {"signature", "b"}}},
        {"linux-x86_64-folder",
         {{"url", "https://dl.example/folder"}, {"signature", "a"}, {"size", 3}}}}},
      {"extra", {1, 2}}};
  Fetcher fetcher{{ok(received.dump())}};
  const auto found = check(fetcher);
  ASSERT_TRUE(found.ok()) << found.error().message;
  // A success may still hold no update, so this has to pass before the optional is dereferenced.
  ASSERT_TRUE(found.value().has_value());
  const auto& update = *found.value();
  EXPECT_EQ(update.manifest.version.to_string(), "1.1.0");
  EXPECT_EQ(update.manifest.notes, "Plus rapide");
  ASSERT_TRUE(update.manifest.pub_date.has_value());
  // Only the separator is normalised, t to T. The fraction keeps its final zero, and the time
  // stays at +01:00 instead of being converted to UTC.
  EXPECT_EQ(update.manifest.pub_date->to_string(), "2026-03-01T08:30:05.250+01:00");
  // The bundle-type key is preferred; top-level url is ignored beside `platforms`.
  EXPECT_EQ(update.package.url, "https://dl.example/folder");
  EXPECT_EQ(update.package.signature, "a");

  const auto& sent = fetcher.headers.at(0);
  // check() configures no headers, so this one was added by the update check itself.
  EXPECT_EQ(sent, (HttpHeaders{{"Accept", "application/json"}}));
}

TEST(UpdateCheck, KeepsAConfiguredAcceptHeader) {
  // The answer is irrelevant here; a 204 is the shortest way to a successful check.
  Fetcher fetcher{{status(204)}};
  CheckRequest request{{"https://u.example/latest.json"},
                       SemanticVersion::parse("1.0.0").value(),
                       kTarget,
                       {{"accept", "application/vnd.releases+json"}}};
  ASSERT_TRUE(check_for_update(request, fetcher.fetch()).ok());
  // Equality of the whole list shows that no second Accept was added and that the lower-case name
  // was recognised and left as written.
  EXPECT_EQ(fetcher.headers.at(0), request.headers);
}

TEST(UpdateCheck, FillsTheEndpointTemplate) {
  // Has both a pre-release and build metadata, because the "+" between them and the metadata must
  // be escaped: 1.0.0-rc.1+build.5 becomes 1.0.0-rc.1%2Bbuild.5, with dashes and dots unchanged.
  const auto current = SemanticVersion::parse("1.0.0-rc.1+build.5").value();
  // Placeholders count both in plain form and with their braces percent-encoded,
  // %7B%7Btarget%7D%7D. A name that is not known stays in the URL as it is, and no error is
  // raised.
  const std::pair<const char*, const char*> cases[] = {
      {"https://u.example/{{target}}/{{arch}}/{{current_version}}?b={{bundle_type}}",
       "https://u.example/linux/x86_64/1.0.0-rc.1%2Bbuild.5?b=folder"},
      {"https://u.example/%7B%7Btarget%7D%7D-%7B%7Barch%7D%7D/%7B%7Bcurrent_version%7D%7D",
       "https://u.example/linux-x86_64/1.0.0-rc.1%2Bbuild.5"},
      {"https://u.example/latest.json", "https://u.example/latest.json"},
      {"https://u.example/{{unknown}}", "https://u.example/{{unknown}}"},
  };
  for (const auto& [endpoint, expected] : cases) {
    EXPECT_EQ(fill_endpoint(endpoint, current, kTarget), expected) << endpoint;
  }
}

TEST(UpdateCheck, AnEndpointThatIsNotAUrlEndsTheCheck) {
  Fetcher fetcher{{status(204)}};
  // Port 99999 is above 65535, the highest there is, so the text does not parse as a URL.
  CheckRequest request{{"https://u.example:99999/latest.json"},
                       SemanticVersion::parse("1.0.0").value(),
                       kTarget,
                       {}};
  const auto result = check_for_update(request, fetcher.fetch());
  ASSERT_FALSE(result.ok());
  // rfind with position 0 tests for a prefix: the message must open with the endpoint as
  // configured, while the reason after it is left open.
  EXPECT_EQ(result.error().message.rfind("invalid URL `https://u.example:99999/latest.json`: ", 0),
            0u)
      << result.error().message;
  // The endpoint is refused before any request, so the prepared 204 is not used.
  EXPECT_TRUE(fetcher.urls.empty());
}

TEST(UpdateCheck, DateTimesRoundTrip) {
  // Writing normalises the form but not the value: z becomes Z, a space becomes T and +00:00
  // becomes Z, while -05:30 and all nine fraction digits are kept. 2024 is a leap year, so 29
  // February is valid, and second 60 is accepted as a leap second.
  const std::pair<const char*, const char*> cases[] = {
      {"2026-01-10T10:00:00Z", "2026-01-10T10:00:00Z"},
      {"2024-02-29T23:59:60z", "2024-02-29T23:59:60Z"},
      {"2026-01-10 10:00:00.123456789-05:30", "2026-01-10T10:00:00.123456789-05:30"},
      {"2026-01-10T10:00:00+00:00", "2026-01-10T10:00:00Z"},
  };
  for (const auto& [text, written] : cases) {
    const auto parsed = parse_rfc3339(text);
    ASSERT_TRUE(parsed.ok()) << text << ": " << parsed.error().message;
    EXPECT_EQ(parsed.value().to_string(), written);
  }
  // In turn: 29 February outside a leap year, month 13, hour 24, a point without digits, a
  // one-digit offset hour, a two-digit year, text after the end, and empty input.
  for (const char* text : {"2023-02-29T10:00:00Z", "2026-13-01T10:00:00Z", "2026-01-10T24:00:00Z",
                           "2026-01-10T10:00:00.Z", "2026-01-10T10:00:00+5:00",
                           "26-01-10T10:00:00Z", "2026-01-10T10:00:00Zjunk", ""}) {
    EXPECT_FALSE(parse_rfc3339(text).ok()) << text;
  }
}

}  // namespace
