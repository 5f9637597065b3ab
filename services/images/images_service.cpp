/*
 * Answers two page commands over one folder of pictures. An add runs from the file dialog through
 * a size-bounded read and the image check to the store, and stops at the first step that does not
 * pass; a forget validates the page's list, then hands it to the store. A cancelled dialog or a
 * refused picture is a normal answer with its own outcome, while system errors fail the call. Both
 * commands use folder_, which configure sets, so configure has to run before either is called.
 */
#include "services/images/images_service.hpp"

#include <glib.h>

#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <variant>

#include "runtime/core/image_files.hpp"
#include "services/common/bounded_read.hpp"
#include "services/images/image_check.hpp"
#include "services/images/image_store.hpp"

namespace velumetra::services {

namespace {

using runtime::CallContext;
using runtime::Json;
using runtime::Result;

const runtime::FileTypeFilter kImageFiles{
    "Images PNG, JPEG, WebP ou GIF",
    {"image/png", "image/jpeg", "image/webp", "image/gif"},
    {"*.png", "*.PNG", "*.jpg", "*.JPG", "*.jpeg", "*.JPEG", "*.webp", "*.WEBP", "*.gif", "*.GIF"}};
// Lets the user pick a file with any extension: the filters only narrow what the dialog lists, and
// check_image decides on the bytes what is accepted.
const runtime::FileTypeFilter kAllFiles{"Tous les fichiers", {}, {"*"}};

runtime::FileDialogRequest add_dialog() {
  runtime::FileDialogRequest request;
  request.kind = runtime::FileDialogKind::open;
  request.title = "Ajouter une image";
  request.accept_label = "Ajouter";
  request.cancel_label = "Annuler";
  request.filters = {kImageFiles, kAllFiles};
  return request;
}

Json refused(images::Refusal refusal) {
  return Json{{"outcome", "refused"},
              {"reason", images::refusal_name(refusal)},
              {"message", images::refusal_message(refusal)}};
}

Result<Json> add_image(const std::filesystem::path& folder, CallContext& call) {
  auto choice = call.choose_file(add_dialog());
  if (!choice) return choice.error();
  if (!choice.value()) return Json{{"outcome", "cancelled"}};
  // Three results come back: an error when the read fails, an empty value when the file is over
  // the limit, which becomes a refusal the user can read, or the bytes.
  auto content = read_at_most(*choice.value(), runtime::kMaxImageFileBytes);
  if (!content) return content.error();
  if (!content.value()) return refused(images::Refusal::too_large);
  auto checked = images::check_image(std::move(*content.value()));
  if (const auto* refusal = std::get_if<images::Refusal>(&checked)) return refused(*refusal);
  // Refers into `checked`, which must stay alive and unchanged until the answer is built.
  const auto& image = std::get<images::KeptImage>(checked);
  auto name = images::keep_image(folder, image);
  if (!name) return name.error();
  return Json{{"outcome", "added"},
              {"id", name.value()},
              {"kind", images::kind_name(image.kind)},
              {"width", image.width},
              {"height", image.height}};
}

// Every id must be a content name: a list the page got wrong removes nothing rather than the
// wrong pictures.
Result<std::set<std::string>> kept_argument(const Json& args) {
  // A missing `keep` fails rather than counting as an empty list, because an empty list is valid
  // and removes every kept picture.
  if (!args.is_object() || !args.contains("keep")) return runtime::fail("missing argument `keep`");
  const auto& keep = args.at("keep");
  const bool all_names =
      keep.is_array() && std::all_of(keep.begin(), keep.end(), [](const Json& id) {
        // The type test comes first, since get_ref throws on a value that is not a string.
        return id.is_string() && runtime::is_image_name(id.get_ref<const std::string&>());
      });
  if (!all_names) return runtime::fail("argument `keep` must be a list of image ids");
  return keep.get<std::set<std::string>>();
}

Result<Json> forget(const std::filesystem::path& folder, const Json& args) {
  auto kept = kept_argument(args);
  if (!kept) return kept.error();
  auto removed = images::forget_images(folder, kept.value());
  if (!removed) return removed.error();
  return Json{{"removed", removed.value()}};
}

}  // namespace

ImagesService::ImagesService(std::filesystem::path user_data_folder)
    : user_data_folder_(std::move(user_data_folder)) {}

runtime::Result<void> ImagesService::configure(const runtime::ServiceConfig& config) {
  // A folder given to the constructor wins; GLib is asked only when there is none.
  const std::filesystem::path data =
      user_data_folder_ ? *user_data_folder_ : std::filesystem::path(g_get_user_data_dir());
  folder_ = runtime::image_folder(data, config.identity.identifier);
  return runtime::success();
}

void ImagesService::register_commands(runtime::CommandRegistry& registry) {
  // The handlers hold `this` and read folder_ when they run, not when they are registered, so the
  // service must outlive every call the registry can still make.
  registry.add({"images.add", runtime::CommandThread::queue,
                [this](const Json&, CallContext& call) { return add_image(folder_, call); }});
  registry.add({"images.forget", runtime::CommandThread::queue,
                [this](const Json& args, CallContext&) { return forget(folder_, args); }});
}

}  // namespace velumetra::services
