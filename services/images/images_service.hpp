// Pictures for the list: the user picks one in the desktop's own dialog (the page never names
// a path), it is checked and kept in the program's data folder under its content name, and the
// pages show it from velumetra://app/images/<id> (runtime/core/image_files.hpp).
//
//   images.add {}              → {outcome: "added", id, kind: "png" | "jpeg" | "webp", width,
//   height}
//                                {outcome: "refused", reason, message}   (reason: image_check.hpp)
//                                {outcome: "cancelled"}
//   images.forget {keep: [id…]} → {removed: [id…]}
//
// `id` is the file's content name; `width` and `height` are the pixel sides the pages show;
// `message` is the French sentence for the user. A refused or cancelled add changes nothing.
// `forget` removes every kept picture not in `keep`: the page passes every id its entries still
// use, after it has stored them, and never while an add it will keep is still unanswered. Both
// share one queue, so a forget waits for an add made before it. A file that cannot be read and a
// folder that cannot be written fail the call with the system's words.
#pragma once

#include <filesystem>
#include <optional>

#include "runtime/core/service.hpp"

namespace velumetra::services {

class ImagesService : public runtime::Service {
 public:
  // Keeps the pictures in the user's data folder, as GLib finds it (XDG_DATA_HOME), where the
  // web engine keeps its storage and the page scheme looks for them.
  ImagesService() = default;
  // Keeps them under another data folder.
  explicit ImagesService(std::filesystem::path user_data_folder);

  // The folder, named after the identifier.
  runtime::Result<void> configure(const runtime::ServiceConfig& config) override;
  void register_commands(runtime::CommandRegistry& registry) override;

  const std::filesystem::path& folder() const { return folder_; }

 private:
  std::optional<std::filesystem::path> user_data_folder_;
  std::filesystem::path folder_;
};

}  // namespace velumetra::services
