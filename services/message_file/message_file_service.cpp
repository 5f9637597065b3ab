/*
 * Moves a list of texts between the page and a text file that the user picks. An import goes from
 * the dialog through a bounded read to read_lines(); an export checks its argument, shows the
 * dialog, builds the whole file in memory and then writes it. A cancelled dialog and a refused
 * content are ordinary answers told apart by `outcome`, while a failing dialog, read or write is
 * an error of the call.
 */
#include "services/message_file/message_file_service.hpp"

#include <algorithm>
#include <string>
#include <variant>
#include <vector>

#include "services/common/bounded_read.hpp"
#include "services/common/file_system.hpp"
#include "services/message_file/message_lines.hpp"

namespace velumetra::services {

namespace {

using runtime::CallContext;
using runtime::FileDialogKind;
using runtime::FileDialogRequest;
using runtime::Json;
using runtime::Result;

// The filters belong to the dialog alone: whatever file is picked, read_lines() judges it by its
// content, not by its name.
const runtime::FileTypeFilter kTextFiles{"Fichiers texte", {"text/plain"}, {"*.txt"}};
const runtime::FileTypeFilter kAllFiles{"Tous les fichiers", {}, {"*"}};

FileDialogRequest import_dialog() {
  FileDialogRequest request;
  request.kind = FileDialogKind::open;
  request.title = "Importer des messages";
  request.accept_label = "Importer";
  request.cancel_label = "Annuler";
  request.filters = {kTextFiles, kAllFiles};
  return request;
}

FileDialogRequest export_dialog() {
  FileDialogRequest request;
  request.kind = FileDialogKind::save;
  request.title = "Exporter les messages";
  request.accept_label = "Exporter";
  request.cancel_label = "Annuler";
  request.suggested_name = "messages.txt";
  return request;
}

Json outcome(const char* name) {
  return Json{{"outcome", name}};
}

Result<Json> import_list(CallContext& call, const ListLimits& limits) {
  auto choice = call.choose_file(import_dialog());
  if (!choice) return choice.error();
  // The choice has two levels: the outer result fails when the dialog does, the inner value is
  // empty when the user picks nothing.
  if (!choice.value()) return outcome("cancelled");
  auto content = read_at_most(*choice.value(), message_file::max_file_bytes(limits));
  if (!content) return content.error();
  // No content without an error means the file passed the bound. It gets the same word as the size
  // check inside read_lines(), so the page sees one reason for both.
  if (!content.value()) {
    return Json{{"outcome", "refused"},
                {"reason", message_file::refusal_name(message_file::Refusal::too_large)}};
  }
  auto read = message_file::read_lines(*content.value(), limits);
  if (const auto* refusal = std::get_if<message_file::Refusal>(&read)) {
    return Json{{"outcome", "refused"}, {"reason", message_file::refusal_name(*refusal)}};
  }
  return Json{{"outcome", "read"}, {"lines", std::get<message_file::Lines>(read)}};
}

Result<std::vector<std::string>> texts_argument(const Json& args) {
  if (!args.is_object() || !args.contains("texts"))
    return runtime::fail("missing argument `texts`");
  const auto& texts = args.at("texts");
  // Each element is tested before the conversion below, which would throw on a number or null. An
  // empty list passes, and exports as an empty file.
  const bool all_strings =
      texts.is_array() &&
      std::all_of(texts.begin(), texts.end(), [](const Json& text) { return text.is_string(); });
  if (!all_strings) return runtime::fail("argument `texts` must be a list of texts");
  return texts.get<std::vector<std::string>>();
}

Result<Json> export_list(const Json& args, CallContext& call) {
  // Checked before the dialog: a call that cannot be written asks the user nothing.
  auto texts = texts_argument(args);
  if (!texts) return texts.error();
  auto choice = call.choose_file(export_dialog());
  if (!choice) return choice.error();
  if (!choice.value()) return outcome("cancelled");
  const auto lines = message_file::write_lines(texts.value());
  auto written = write_file_atomically(*choice.value(), lines.file);
  if (!written) return written.error();
  return Json{{"outcome", "written"}, {"altered", lines.altered}};
}

}  // namespace

void MessageFileService::register_commands(runtime::CommandRegistry& registry) {
  // Import captures `this` to read `limits_` at each call, so the service must outlive the
  // registry; export needs no state of the service.
  registry.add({"message_file.import", runtime::CommandThread::queue,
                [this](const Json&, CallContext& call) { return import_list(call, limits_); }});
  registry.add({"message_file.export", runtime::CommandThread::queue,
                [](const Json& args, CallContext& call) { return export_list(args, call); }});
}

}  // namespace velumetra::services
