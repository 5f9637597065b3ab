// The application version is parsed strictly; a bad one stops the start.
#include <gtest/gtest.h>

#include "runtime/semantic_version.hpp"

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

}  // namespace
