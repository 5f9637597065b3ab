// Keeps a window on its own page: loads it, and loads it again when it is lost (its process
// crashed, or a navigation the engine could not stop in time replaced it), as long as the
// page does not keep being lost.
#pragma once

#include <string>

#include "runtime/core/restart_budget.hpp"
#include "runtime/core/web_view.hpp"

namespace velumetra::runtime {

class PageKeeper {
 public:
  explicit PageKeeper(std::string window_label);

  void load(WebView& view, const std::string& own_page);
  // A new document at `uri` has replaced the one before: anything but the own page is lost.
  void new_document(WebView& view, const std::string& uri);
  // The page's process ended on its own; `why` says how.
  void process_ended(WebView& view, const std::string& why);

 private:
  // Loads the own page again, unless the budget is spent or there was no first load.
  void restore(WebView& view, const std::string& why);

  std::string label_;
  std::string own_page_;
  RestartBudget restarts_;
};

}  // namespace velumetra::runtime
