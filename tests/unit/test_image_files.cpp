// The kept pictures as the page scheme serves them: a page path names a file of the pictures'
// folder by its content name or nothing at all.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "runtime/core/image_files.hpp"
#include "tests/unit/support/temporary_folder.hpp"

namespace {

using namespace velumetra::runtime;
using velumetra::test::TemporaryFolder;
namespace fs = std::filesystem;

const std::string kDigest = "3a7bd3e2360a3d29eea436fcfb7e44c735d117c42d1c1835420b6b9942dd4f1b";

TEST(ImageFiles, KnowsAContentNameFromAnyOtherName) {
  struct Case {
    std::string name;
    bool content_name;
  };
  const Case cases[] = {
      {kDigest + ".png", true},
      {kDigest + ".jpg", true},
      {kDigest + ".webp", true},
      {kDigest + ".gif", false},  // never kept: a GIF is kept as a PNG of its first frame
      {kDigest + ".svg", false},
      {kDigest + ".jpeg", false},
      {kDigest + ".PNG", false},
      {kDigest, false},
      {kDigest + ".png.tmp", false},
      {kDigest + ".png/", false},
      {kDigest.substr(1) + ".png", false},
      {kDigest + "0.png", false},
      {"3A7BD3E2360A3D29EEA436FCFB7E44C735D117C42D1C1835420B6B9942DD4F1B.png", false},
      {kDigest.substr(0, 63) + "g.png", false},
      {"../" + kDigest.substr(3) + ".png", false},
      {std::string("\0", 1) + kDigest.substr(1) + ".png", false},
      {"", false},
  };
  for (const auto& [name, content_name] : cases) {
    SCOPED_TRACE(name);
    EXPECT_EQ(is_image_name(name), content_name);
  }
  EXPECT_EQ(image_media_type(kDigest + ".png"), "image/png");
  EXPECT_EQ(image_media_type(kDigest + ".jpg"), "image/jpeg");
  EXPECT_EQ(image_media_type(kDigest + ".webp"), "image/webp");
  EXPECT_EQ(image_folder("/home/u/.local/share", "com.quarnsby.velumetra"),
            fs::path("/home/u/.local/share/com.quarnsby.velumetra/images"));
}

std::string read_all(int descriptor) {
  std::string bytes;
  char buffer[4096];
  for (ssize_t got; (got = ::read(descriptor, buffer, sizeof buffer)) > 0;)
    bytes.append(buffer, got);
  return bytes;
}

TEST(ImageFiles, ServesAKeptPictureByItsPathWithItsType) {
  TemporaryFolder folder;
  folder.write(kDigest + ".webp", "RIFF....WEBP");
  auto served = open_image_for_page(folder.path(), "/images/" + kDigest + ".webp");
  ASSERT_TRUE(served) << served.error().message;
  EXPECT_EQ(served.value().media_type, "image/webp");
  EXPECT_EQ(served.value().size, 12u);
  EXPECT_EQ(read_all(served.value().file.get()), "RIFF....WEBP");
  EXPECT_TRUE(is_image_page_path("/images/anything"));
  EXPECT_FALSE(is_image_page_path("/images"));
  EXPECT_FALSE(is_image_page_path("/index.html"));
}

TEST(ImageFiles, ServesNothingButAContentNamedRegularFileOfTheFolder) {
  TemporaryFolder root;
  const auto folder = root.path() / "images";
  fs::create_directory(folder);
  const auto png = kDigest + ".png";
  // Beside the folder, where a path that climbed out would land.
  root.write(png, "outside");
  root.write("secret.txt", "outside");
  // In the folder, files of other names, and entries of a content name that are no file of ours.
  root.write("images/notes.txt", "not a picture");
  const auto link = std::string(64, 'a') + ".png";
  fs::create_symlink(root.path() / png, folder / link);
  const auto sub_folder = std::string(64, 'b') + ".png";
  fs::create_directory(folder / sub_folder);
  const auto fifo = std::string(64, 'c') + ".png";
  ASSERT_EQ(::mkfifo((folder / fifo).c_str(), 0600), 0);
  const auto big = std::string(64, 'd') + ".png";
  fs::resize_file(root.write("images/" + big, ""), kMaxImageFileBytes + 1);

  const std::string refused_paths[] = {
      "/images/" + png,  // a content name no file in the folder has
      "/images/../" + png,
      "/images/../secret.txt",
      "/images/%2e%2e/" + png,
      "/images/..%2f" + png,
      "/images//" + png,
      "/images/./" + png,
      "/images/" + png + "/",
      "/images/" + png + "?",
      "/images/notes.txt",
      "/images/",
      "/images/" + link,        // a symbolic link is not followed
      "/images/" + sub_folder,  // not a regular file
      "/images/" + fifo,        // and refused at once, not waited on
      "/images/" + big,
      "/imagesX/" + png,
      "/" + png,
  };
  for (const auto& path : refused_paths) {
    SCOPED_TRACE(path);
    EXPECT_FALSE(open_image_for_page(folder, path));
  }
}

}  // namespace
