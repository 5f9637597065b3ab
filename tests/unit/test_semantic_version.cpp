// The application version is parsed strictly; a bad one stops the start.
#include <gtest/gtest.h>

#include "runtime/core/semantic_version.hpp"

namespace {

using velumetra::runtime::SemanticVersion;

TEST(SemanticVersion, ParsesAndWritesBackValidVersions) {
  for (const char* text : {"1.0.0", "0.0.1", "10.20.30", "1.0.0-beta.2", "1.0.0+5",
                           "2.1.3-rc.1+build.7", "1.0.0-0a.x-y"}) {
    const auto parsed = SemanticVersion::parse(text);
    ASSERT_TRUE(parsed.ok()) << text << ": " << parsed.error().message;
    EXPECT_EQ(parsed.value().to_string(), text);
  }
  const auto version = SemanticVersion::parse("1.2.3-alpha.4+9").value();
  EXPECT_EQ(version.major, 1u);
  EXPECT_EQ(version.minor, 2u);
  EXPECT_EQ(version.patch, 3u);
  EXPECT_EQ(version.pre_release, (std::vector<std::string>{"alpha", "4"}));
  EXPECT_EQ(version.build, (std::vector<std::string>{"9"}));
}

TEST(SemanticVersion, RefusesWhatIsNotAVersion) {
  for (const char* text :
       {"", "1", "1.0", "1.0.0.0", "1.0.0.broken", "01.0.0", "1.0.0-", "1.0.0-01", "1.0.0+", "1..0",
        "a.b.c", "1.0.0-be ta", "-1.0.0", "1.0.99999999999999999999"}) {
    EXPECT_FALSE(SemanticVersion::parse(text).ok()) << text;
  }
}

// Each pair is in strictly rising order; the order must also hold reversed.
TEST(SemanticVersion, OrdersReleases) {
  const std::pair<const char*, const char*> rising[] = {
      {"1.0.0", "1.0.1"},
      {"1.0.9", "1.1.0"},
      {"1.9.0", "2.0.0"},
      {"1.2.3", "1.10.0"},                    // numerically, not as text
      {"1.0.0-beta", "1.0.0"},                // a pre-release ranks below its release
      {"1.0.0-alpha", "1.0.0-alpha.1"},       // a longer list ranks above its prefix
      {"1.0.0-alpha.1", "1.0.0-alpha.beta"},  // numbers below words
      {"1.0.0-beta.2", "1.0.0-beta.11"},
      {"1.0.0-rc.1", "1.0.0-rc.1+7"},
      {"1.0.0-RC", "1.0.0-rc"},  // ASCII order
      {"1.0.0-1.99999999999999999999", "1.0.0-1.100000000000000000000"},
      {"1.0.0", "1.0.0+5"},  // build metadata ranks above none
      {"1.0.0+5", "1.0.0+10"},
      {"1.0.0+9", "1.0.0+a"},
      {"1.0.0+build", "1.0.0+build.1"},
      {"1.0.0+999", "1.0.1-alpha"},  // metadata never outranks a higher patch
  };
  for (const auto& [low, high] : rising) {
    const auto a = SemanticVersion::parse(low).value();
    const auto b = SemanticVersion::parse(high).value();
    EXPECT_TRUE(a < b) << low << " < " << high;
    EXPECT_TRUE(b > a) << high << " > " << low;
    EXPECT_FALSE(a == b) << low << " == " << high;
  }
  EXPECT_TRUE(SemanticVersion::parse("1.0.0-x.7+b.3").value() ==
              SemanticVersion::parse("1.0.0-x.7+b.3").value());
}

}  // namespace
