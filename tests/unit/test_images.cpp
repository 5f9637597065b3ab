// Pictures the user adds: which files are taken in and in what form, their content names, the
// folder they are kept in, and the two commands as a page calls them, with the desktop's dialog
// answered by the test. The fixtures are made at test time (tests/support/make_images.py).
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <stop_token>
#include <string>
#include <variant>
#include <vector>

#include "runtime/core/call_context.hpp"
#include "runtime/core/image_files.hpp"
#include "runtime/glib/gobject_ptr.hpp"
#include "services/images/image_check.hpp"
#include "services/images/image_store.hpp"
#include "services/images/images_service.hpp"
#include "tests/unit/support/dialog_links.hpp"
#include "tests/unit/support/temporary_folder.hpp"

namespace {

using namespace velumetra::runtime;
using namespace velumetra::services::images;
using velumetra::services::ImagesService;
using velumetra::test::content_of;
using velumetra::test::DialogLinks;
using velumetra::test::TemporaryFolder;
namespace fs = std::filesystem;

// The fixtures, made once for the whole file.
class Fixtures {
 public:
  // The script runs on the first call, inside whichever test needs a fixture first, and later
  // calls reuse its files. Tests share this folder, so they must not change what is in it.
  static const Fixtures& get() {
    static const Fixtures made;
    return made;
  }
  // The check uses EXPECT because ASSERT returns without a value and does not compile in a
  // function that returns one. The message names the fixture, which a later mismatch of bytes
  // would not.
  std::string operator[](const std::string& name) const {
    const auto path = folder_.path() / name;
    EXPECT_TRUE(fs::is_regular_file(path)) << "no fixture " << name;
    return content_of(path);
  }
  // For the dialog tests, which hand the program a file to open instead of its bytes.
  fs::path path(const std::string& name) const { return folder_.path() / name; }

 private:
  // The interpreter and the script come from macros set by the build, and the folder is passed as
  // the script's argument. The folder member is constructed before this body runs, so its path is
  // ready. A non-zero exit status is reported with the command.
  Fixtures() {
    const std::string command = std::string(VELUMETRA_TEST_PYTHON) + " " +
                                VELUMETRA_MAKE_IMAGES_SCRIPT + " " + folder_.path().string();
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
  }
  TemporaryFolder folder_;
};

// Returns a fresh copy, so a test may cut or alter the bytes without affecting others.
std::string fixture(const std::string& name) {
  return Fixtures::get()[name];
}

// Turns either outcome into one string, the reason of a refusal or the kind and sides of a kept
// picture, as in "damaged" or "png 40x30". One table can then hold accepted and refused files and
// compare them in the same way.
std::string describe(const std::variant<KeptImage, Refusal>& checked) {
  if (const auto* refusal = std::get_if<Refusal>(&checked)) return refusal_name(*refusal);
  const auto& kept = std::get<KeptImage>(checked);
  return std::string(kind_name(kept.kind)) + " " + std::to_string(kept.width) + "x" +
         std::to_string(kept.height);
}

// A kept file as the pages' engine would read it: whether it decodes, its sides, one pixel.
struct Pixel {
  // The defaulted comparison takes in all four channels, so a wrong alpha fails as surely as a
  // wrong color.
  int red, green, blue, alpha;
  bool operator==(const Pixel&) const = default;
};

// Decodes the bytes with gdk-pixbuf and copies out the pixel at column x, row y. Both must lie
// within the picture, as they are not checked here.
Pixel pixel_of(const std::string& file, int x, int y) {
  GObjectPtr<GdkPixbufLoader> loader(gdk_pixbuf_loader_new());
  // Closing matters as much as writing, because a truncated file may be reported only when the
  // loader is told that no more bytes follow. A failed write closes the loader itself, so the
  // second call is skipped then.
  const bool read =
      gdk_pixbuf_loader_write(loader.get(), reinterpret_cast<const guchar*>(file.data()),
                              file.size(), nullptr) &&
      gdk_pixbuf_loader_close(loader.get(), nullptr);
  // The loader owns this pixbuf. The pointer is valid while the loader lives, which is why the
  // channels are copied into a Pixel before returning.
  GdkPixbuf* image = read ? gdk_pixbuf_loader_get_pixbuf(loader.get()) : nullptr;
  if (!image) {
    ADD_FAILURE() << "the kept file does not decode";
    return {};
  }
  const int channels = gdk_pixbuf_get_n_channels(image);
  // Rows lie rowstride bytes apart, which may exceed width times channels because of padding.
  // Pixel (20, 15) of a four-channel picture starts at 15 * rowstride + 80.
  const guint8* at =
      gdk_pixbuf_read_pixels(image) + y * gdk_pixbuf_get_rowstride(image) + x * channels;
  // Without an alpha channel the fourth byte would belong to the next pixel, so such a picture
  // counts as opaque, 255.
  return {at[0], at[1], at[2], channels == 4 ? at[3] : 255};
}

// Directory order is unspecified, so the names pass through a set and come out sorted, ready to
// compare with a list.
std::vector<std::string> names_in(const fs::path& folder) {
  std::set<std::string> names;
  std::error_code missing;
  // The error code keeps a missing folder from throwing: the loop is skipped and the list is
  // empty, just as for an empty folder. Tests rely on this before the first picture is kept.
  for (fs::directory_iterator entry(folder, missing), end; !missing && entry != end; ++entry) {
    names.insert(entry->path().filename().string());
  }
  return {names.begin(), names.end()};
}

std::string cut_in_half(const std::string& file) {
  return file.substr(0, file.size() / 2);
}

// --- which files are taken in ---------------------------------------------------------

TEST(ImageCheck, TakesEachKindWholeAndRefusesTheRestWithItsReason) {
  // One row for each form of input, with the text describe gives for it. Sides are those of the
  // picture as shown: the JPEG turned by its EXIF tag counts as 30x40, not 40x30.
  struct Case {
    const char* what;
    std::string file;
    const char* expected;
  };
  const std::string png = fixture("still.png");
  std::string broken_pixels = png;
  // XOR with a non-zero mask changes the byte whatever it was, so the damage does not depend on
  // how the fixture was encoded.
  broken_pixels[broken_pixels.size() / 2] ^= 0x5a;  // the data chunk's checksum no longer holds
  std::string padded = png;
  // The size limit is inclusive. This file has exactly kMaxImageFileBytes and is accepted, while
  // the same file with one byte more is "too-large" below.
  padded.resize(kMaxImageFileBytes, '\0');  // bytes after the end chunk are not the image's
  const Case cases[] = {
      {"PNG", png, "png 40x30"},
      {"PNG at 20 MiB exactly", padded, "png 40x30"},
      {"JPEG", fixture("still.jpg"), "jpeg 40x30"},
      {"progressive JPEG", fixture("progressive.jpg"), "jpeg 40x30"},
      {"CMYK JPEG", fixture("cmyk.jpg"), "jpeg 40x30"},
      {"JPEG turned by its EXIF orientation", fixture("rotated.jpg"), "jpeg 30x40"},
      {"lossy WebP", fixture("still.webp"), "webp 40x30"},
      {"lossless WebP", fixture("lossless.webp"), "webp 40x30"},
      {"GIF (its frame, as PNG)", fixture("still.gif"), "png 40x30"},
      {"animated GIF", fixture("animated.gif"), "png 40x30"},
      {"animated WebP", fixture("animated.webp"), "png 40x30"},
      {"animated PNG", fixture("animated.png"), "png 40x30"},
      {"8192 pixels wide", fixture("widest.png"), "png 8192x2"},
      {"8192 pixels tall", fixture("tallest.jpg"), "jpeg 8x8192"},

      {"PNG, one byte over 20 MiB", padded + '\0', "too-large"},
      {"PNG 8193 pixels wide", fixture("too-wide.png"), "side-too-long"},
      {"PNG wider than libpng's own limit", fixture("far-too-wide.png"), "side-too-long"},
      {"JPEG 8193 pixels tall", fixture("too-tall.jpg"), "side-too-long"},
      {"WebP 8193 pixels wide", fixture("too-wide.webp"), "side-too-long"},
      {"GIF 8193 pixels tall", fixture("too-tall.gif"), "side-too-long"},

      {"PNG cut in half", cut_in_half(png), "damaged"},
      {"PNG without its end chunk", png.substr(0, png.size() - 12), "damaged"},
      {"PNG with a broken data chunk", broken_pixels, "damaged"},
      {"only a PNG signature", png.substr(0, 8), "damaged"},
      {"JPEG cut in half", cut_in_half(fixture("still.jpg")), "damaged"},
      {"JPEG without its end marker",
       fixture("still.jpg").substr(0, fixture("still.jpg").size() - 2), "damaged"},
      {"progressive JPEG cut in half", cut_in_half(fixture("progressive.jpg")), "damaged"},
      {"WebP cut in half", cut_in_half(fixture("still.webp")), "damaged"},
      {"lossless WebP cut short", fixture("lossless.webp").substr(0, 1000), "damaged"},
      {"animated WebP cut short", fixture("animated.webp").substr(0, 100), "damaged"},
      {"GIF cut in half", cut_in_half(fixture("still.gif")), "damaged"},
      {"animated GIF without its last frame's end", fixture("animated.gif").substr(0, 250),
       "damaged"},

      {"SVG", fixture("drawing.svg"), "svg"},
      // Told from its content alone, a compressed drawing is a compressed file.
      {"compressed SVG", fixture("drawing.svgz"), "not-an-image"},
      {"BMP", fixture("still.bmp"), "not-an-image"},
      {"TIFF", fixture("still.tiff"), "not-an-image"},
      {"a text", fixture("notes.txt"), "not-an-image"},
      {"an empty file", "", "not-an-image"},
  };
  for (const auto& [what, file, expected] : cases) {
    SCOPED_TRACE(what);
    EXPECT_EQ(describe(check_image(file)), expected);
  }
}

TEST(ImageCheck, KeepsAStillPictureAsItCameAndAnAnimationAsItsFirstFrame) {
  for (const char* name : {"still.png", "still.jpg", "still.webp"}) {
    SCOPED_TRACE(name);
    auto checked = check_image(fixture(name));
    ASSERT_TRUE(std::holds_alternative<KeptImage>(checked)) << describe(checked);
    // A still picture is not encoded again: the bytes kept are those of the file, so its metadata
    // and quality stay as they were.
    EXPECT_EQ(std::get<KeptImage>(checked).bytes, fixture(name));
  }
  // The first frame is red inside a clear border; the second is blue all over.
  for (const char* name : {"animated.gif", "animated.webp", "animated.png"}) {
    SCOPED_TRACE(name);
    auto checked = check_image(fixture(name));
    ASSERT_TRUE(std::holds_alternative<KeptImage>(checked)) << describe(checked);
    const auto& kept = std::get<KeptImage>(checked);
    // Whatever the animation's format, the result starts with the PNG signature. The acTL chunk is
    // what marks a PNG as animated, so its absence shows that the other frames were left out.
    EXPECT_TRUE(kept.bytes.starts_with("\x89PNG\r\n\x1a\n"));
    EXPECT_EQ(kept.bytes.find("acTL"), std::string::npos) << "kept as a still picture";
    // The middle of the 40x30 picture would be blue if the second frame had been taken or drawn
    // over the first. The corner shows that transparency survives the conversion.
    EXPECT_EQ(pixel_of(kept.bytes, 20, 15), (Pixel{255, 0, 0, 255}));
    EXPECT_EQ(pixel_of(kept.bytes, 0, 0).alpha, 0);
    // The same animation, the same bytes: one name for it.
    EXPECT_EQ(std::get<KeptImage>(check_image(fixture(name))).bytes, kept.bytes);
  }
}

TEST(ImageCheck, TellsTheUserWhyInFrench) {
  const std::map<Refusal, std::string> expected = {
      {Refusal::not_an_image,
       "Image refusée\u00a0: ce fichier n'est pas une image PNG, JPEG, WebP ou GIF."},
      {Refusal::svg,
       "Image refusée\u00a0: les dessins SVG ne sont pas acceptés, seulement les images PNG, "
       "JPEG, WebP ou GIF."},
      {Refusal::damaged, "Image refusée\u00a0: ce fichier est endommagé ou incomplet."},
      {Refusal::too_large, "Image refusée\u00a0: le fichier dépasse 20\u00a0Mio."},
      {Refusal::side_too_long, "Image refusée\u00a0: elle dépasse 8\u202f192\u00a0pixels de côté."},
  };
  // The comparison is exact, down to the no-break space before the colon and the narrow one inside
  // 8 192. Replacing either with a plain space fails the test.
  for (const auto& [refusal, message] : expected) EXPECT_EQ(refusal_message(refusal), message);
}

// --- the folder -----------------------------------------------------------------------

KeptImage kept(const std::string& name) {
  // Gives the store tests a picture that passed the check. If the fixture is refused, the
  // expectation records why and std::get then throws, so the test ends instead of going on without
  // a picture.
  auto checked = check_image(fixture(name));
  EXPECT_TRUE(std::holds_alternative<KeptImage>(checked)) << name << ": " << describe(checked);
  return std::get<KeptImage>(checked);
}

TEST(ImageStore, NamesEachPictureAfterItsContentAndKeepsItOnce) {
  TemporaryFolder data;
  const auto folder = data.path() / "com.example.app" / "images";
  // Neither the application's folder nor the images folder in it exists yet, so keeping the first
  // picture has to create both levels.
  auto name = keep_image(folder, kept("still.jpg"));
  ASSERT_TRUE(name) << name.error().message;
  // sha256sum of the file, and the extension of its kind.
  GCharPtr digest(g_compute_checksum_for_string(G_CHECKSUM_SHA256, fixture("still.jpg").data(),
                                                static_cast<gssize>(fixture("still.jpg").size())));
  // The digest is computed here independently of the store, from the fixture's bytes. Since a JPEG
  // is kept unchanged, this is also the digest of the kept file.
  EXPECT_EQ(name.value(), std::string(digest.get()) + ".jpg");
  EXPECT_TRUE(is_image_name(name.value()));
  EXPECT_EQ(content_of(folder / name.value()), fixture("still.jpg"));
  struct stat status {};
  ASSERT_EQ(::stat(folder.c_str(), &status), 0);
  // The mask removes the file type bits from the mode and leaves the permissions, which must grant
  // the owner everything and others nothing.
  EXPECT_EQ(status.st_mode & 0777, 0700u) << "the pictures are the user's alone";

  // The same picture again, from another copy of the file: still one file.
  const auto written = fs::last_write_time(folder / name.value());
  auto again = keep_image(folder, kept("still.jpg"));
  ASSERT_TRUE(again);
  EXPECT_EQ(again.value(), name.value());
  EXPECT_EQ(names_in(folder), std::vector<std::string>{name.value()});
  // An unchanged modification time shows that the second call left the existing file alone instead
  // of writing the same bytes over it.
  EXPECT_EQ(fs::last_write_time(folder / name.value()), written);

  // Another picture, another name; each kind its extension.
  auto png = keep_image(folder, kept("animated.gif"));
  auto webp = keep_image(folder, kept("still.webp"));
  ASSERT_TRUE(png && webp);
  // The extension follows the form that is kept, not the file chosen: the animated GIF is stored
  // as the PNG of its first frame.
  EXPECT_TRUE(png.value().ends_with(".png"));
  EXPECT_TRUE(webp.value().ends_with(".webp"));
  EXPECT_EQ(names_in(folder).size(), 3u);
}

TEST(ImageStore, ForgetsEveryPictureNoEntryUsesAndNothingElse) {
  TemporaryFolder data;
  const auto folder = data.path() / "images";
  const auto jpeg = keep_image(folder, kept("still.jpg")).value();
  const auto png = keep_image(folder, kept("still.png")).value();
  const auto webp = keep_image(folder, kept("still.webp")).value();
  // Not the store's: another name, a temporary file of an interrupted write, a folder.
  data.write("images/notes.txt", "à garder");
  // The name starts with a full content name, so a test of the beginning alone would take this
  // file for a picture. The added suffix must be enough to leave it out.
  data.write("images/" + png + ".Q7XK2Z", "moitié");
  // This entry has a valid content name but is a directory, so the name alone must not be enough
  // to remove it.
  fs::create_directory(folder / std::string(64, 'f').append(".png"));

  struct Case {
    const char* what;
    std::set<std::string> keep;
    std::vector<std::string> removed;
  };
  std::vector<std::string> all = {jpeg, png, webp};
  std::sort(all.begin(), all.end());
  // The rows run in this order on one folder, each starting from what the row before left. The PNG
  // goes in the second row, so the third finds nothing to remove, although its list also names a
  // picture that does not exist. Removed names come back sorted. Which digest sorts first is not
  // written down here, hence the comparison in the fourth row.
  const Case cases[] = {
      {"all still used", {jpeg, png, webp}, {}},
      {"one no longer used", {jpeg, webp}, {png}},
      {"an id no file has", {jpeg, webp, std::string(64, '0') + ".jpg"}, {}},
      {"none used", {}, {jpeg < webp ? jpeg : webp, jpeg < webp ? webp : jpeg}},
      {"nothing left", {}, {}},
  };
  for (const auto& [what, keep, removed] : cases) {
    SCOPED_TRACE(what);
    auto forgotten = forget_images(folder, keep);
    ASSERT_TRUE(forgotten) << forgotten.error().message;
    EXPECT_EQ(forgotten.value(), removed);
  }
  // The three entries that are not the store's outlast all the rows, even those with an empty keep
  // list. The expected order is the sorted one: a hex digest comes before 64 times "f", and that
  // before "notes.txt".
  EXPECT_EQ(names_in(folder),
            (std::vector<std::string>{png + ".Q7XK2Z", std::string(64, 'f').append(".png"),
                                      "notes.txt"}));

  // A folder that does not exist counts as having nothing to remove, and is not an error.
  auto none = forget_images(data.path() / "never made", {});
  ASSERT_TRUE(none);
  EXPECT_TRUE(none.value().empty());
}

// --- the commands ---------------------------------------------------------------------

class ImageCommands : public ::testing::Test {
 protected:
  // The service is configured before its commands are registered, and both happen before a test
  // body can call one. A failed configure stops the test here.
  void SetUp() override {
    const std::vector<std::string> no_environment;
    ASSERT_TRUE(service_.configure({identity_, no_environment}));
    service_.register_commands(registry_);
  }

  // Runs a command the way a page's call would, with a new context for each call that shares the
  // fixture's stop token and dialog links. The name must be a registered one, because the lookup
  // result is used directly.
  Result<Json> call(const char* name, const Json& args = Json::object()) {
    CallContext context("main", 1, stop_.get_token(), links);
    return registry_.find(name)->run(args, context);
  }
  // Sets the file the dialog will answer with, so it has to come before the call that opens the
  // dialog.
  void pick(const fs::path& path) { links->answer = FileChoice(path); }
  // The whole path of a user's choice: the fixture is picked, then images.add reads, checks and
  // keeps it.
  Result<Json> add(const std::string& fixture_name) {
    pick(Fixtures::get().path(fixture_name));
    return call("images.add");
  }
  // Has to match where the service puts pictures, under the data folder and the application id
  // given in identity_ below.
  fs::path folder() const { return data.path() / "com.example.app" / "images"; }

  // Each call context shares this object with the test, which sets the answer beforehand and reads
  // afterwards what was asked.
  std::shared_ptr<DialogLinks> links = std::make_shared<DialogLinks>();
  // Members are constructed in the order they are declared, and service_ below takes its path from
  // this folder. Moving it after service_ would read an object not yet constructed.
  TemporaryFolder data;

 private:
  Identity identity_{"App", SemanticVersion{}, "com.example.app", "", "", ""};
  ImagesService service_{data.path()};
  CommandRegistry registry_;
  // No test asks it to stop, so the commands here run to their end.
  std::stop_source stop_;
};

TEST_F(ImageCommands, AddAsksForAPictureKeepsItAndAnswersWhatThePagesNeed) {
  auto added = add("rotated.jpg");
  ASSERT_TRUE(added) << added.error().message;
  // One add asks exactly one question, and the fields below are what the user would see in that
  // dialog.
  ASSERT_EQ(links->asked.size(), 1u);
  EXPECT_EQ(links->asked[0].kind, FileDialogKind::open);
  EXPECT_EQ(links->asked[0].title, "Ajouter une image");
  EXPECT_EQ(links->asked[0].accept_label, "Ajouter");
  // The id depends on the file's content, so it is read from the answer and then checked against
  // the folder. Comparing the whole object also catches a field that is missing or added.
  const auto id = added.value().value("id", "");
  EXPECT_EQ(
      added.value(),
      (Json{{"outcome", "added"}, {"id", id}, {"kind", "jpeg"}, {"width", 30}, {"height", 40}}));
  EXPECT_EQ(names_in(folder()), std::vector<std::string>{id});
  // The answer gives the turned sides, 30x40, while the file itself stays as it was, orientation
  // tag included.
  EXPECT_EQ(content_of(folder() / id), fixture("rotated.jpg"));

  auto again = add("rotated.jpg");
  ASSERT_TRUE(again);
  // Adding the same picture again is answered just like the first time, with "added" and the same
  // id, so a page cannot tell the two apart.
  EXPECT_EQ(again.value(), added.value());
  EXPECT_EQ(names_in(folder()), std::vector<std::string>{id});

  auto gif = add("animated.gif");
  ASSERT_TRUE(gif);
  EXPECT_EQ(gif.value().value("kind", ""), "png");
  EXPECT_EQ(names_in(folder()).size(), 2u);
}

TEST_F(ImageCommands, ARefusedOrCancelledAddChangesNothing) {
  struct Case {
    const char* what;
    std::string file;
    const char* reason;
  };
  const Case cases[] = {
      {"SVG", fixture("drawing.svg"), "svg"},
      {"a text named like a picture", fixture("notes.txt"), "not-an-image"},
      {"damaged", cut_in_half(fixture("still.jpg")), "damaged"},
      {"too wide", fixture("too-wide.png"), "side-too-long"},
      {"too large", std::string(kMaxImageFileBytes + 1, '\0'), "too-large"},
  };
  // Before any picture (the folder is not even made), then beside one.
  for (bool with_one : {false, true}) {
    SCOPED_TRACE(with_one ? "beside a kept picture" : "with no folder yet");
    if (with_one) {
      ASSERT_TRUE(add("still.png"));
    }
    // Taken in each round, after the optional add: an empty list at first, then the one kept
    // picture. Each refusal and the cancelled dialog are compared with it.
    const auto before = names_in(folder());
    for (const auto& [what, file, reason] : cases) {
      SCOPED_TRACE(what);
      // The same file name serves for all cases, so its .png ending cannot explain a verdict: the
      // SVG is recognized by content. The file lies in the data folder, outside the folder of
      // pictures.
      pick(data.write("choisie.png", file));
      auto refused = call("images.add");
      // A refused picture is a successful call whose outcome is "refused". The error side of the
      // result is for failures such as a file that cannot be opened.
      ASSERT_TRUE(refused) << refused.error().message;
      EXPECT_EQ(refused.value().value("outcome", ""), "refused");
      EXPECT_EQ(refused.value().value("reason", ""), reason);
      EXPECT_TRUE(refused.value().value("message", "").starts_with("Image refusée\u00a0: "));
      EXPECT_EQ(names_in(folder()), before);
    }
    // An empty choice stands for a dialog closed without a file. The answer then holds the outcome
    // and nothing else, with no reason or message to show.
    links->answer = FileChoice();
    auto cancelled = call("images.add");
    ASSERT_TRUE(cancelled);
    EXPECT_EQ(cancelled.value(), (Json{{"outcome", "cancelled"}}));
    EXPECT_EQ(names_in(folder()), before);
  }
}

TEST_F(ImageCommands, FailuresComeBackInTheSystemsWords) {
  // The dialog names a file that does not exist, as if it had been removed after being chosen. The
  // message gives the path as well as the system's reason.
  pick(data.path() / "missing.png");
  auto missing = call("images.add");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message, "cannot open " + (data.path() / "missing.png").string() +
                                         ": No such file or directory");

  // The data folder cannot take a folder of pictures: a file stands where it would go.
  data.write("com.example.app", "");
  // The picture itself is valid and passes the check, so the failure comes from creating the
  // folder for it.
  auto unwritable = add("still.png");
  ASSERT_FALSE(unwritable);
  EXPECT_EQ(unwritable.error().message, "Not a directory");
}

TEST_F(ImageCommands, ForgetRemovesThePicturesNotKeptAndRefusesAListThatNamesNone) {
  // The first value() takes the JSON out of the result, the second reads its field, with an empty
  // string if it is absent.
  const auto jpeg = add("still.jpg").value().value("id", "");
  const auto webp = add("still.webp").value().value("id", "");
  // In turn: no list, a string instead of a list, an entry that is no string, a path that climbs
  // out, an absolute path, and a digest with an extension that is never kept.
  const Json bad_arguments[] = {
      Json::object(),
      {{"keep", jpeg}},
      {{"keep", {jpeg, 7}}},
      {{"keep", {jpeg, "../" + webp}}},
      {{"keep", {jpeg, "/etc/passwd"}}},
      {{"keep", {jpeg, webp.substr(0, 64) + ".svg"}}},
  };
  for (const auto& args : bad_arguments) {
    SCOPED_TRACE(args.dump());
    auto refused = call("images.forget", args);
    ASSERT_FALSE(refused);
    // Skipping the bad entry and going on with the rest would not do: the WebP is not properly
    // named in these lists, so it would be deleted. One bad entry must refuse the whole call
    // before a file is touched.
    EXPECT_EQ(names_in(folder()).size(), 2u) << "nothing removed";
  }
  auto forgotten = call("images.forget", {{"keep", {jpeg}}});
  ASSERT_TRUE(forgotten) << forgotten.error().message;
  // The answer lists the names that were removed, not those that were kept.
  EXPECT_EQ(forgotten.value(), (Json{{"removed", {webp}}}));
  EXPECT_EQ(names_in(folder()), std::vector<std::string>{jpeg});
}

}  // namespace
