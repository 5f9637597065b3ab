#include "runtime/core/page_keeper.hpp"

#include <chrono>
#include <cstdio>

#include "runtime/core/localized.hpp"
#include "runtime/core/page_navigation.hpp"

namespace velumetra::runtime {
namespace {

// A page that crashes more often than this is left dead rather than reloaded for ever.
constexpr int kRestarts = 3;
constexpr auto kRestartSpell = std::chrono::minutes(1);

}  // namespace

PageKeeper::PageKeeper(std::string window_label)
    : label_(std::move(window_label)), restarts_(kRestarts, kRestartSpell) {}

void PageKeeper::load(WebView& view, const std::string& own_page) {
  own_page_ = own_page;
  view.load_own_page(own_page_);
}

void PageKeeper::new_document(WebView& view, const std::string& uri) {
  // A navigation the policy could not see in time (about:blank in the window itself when the
  // page holds frames) has replaced the page: bring it back.
  if (!is_own_page(own_page_, uri)) restore(view, localized("it left its page for ") + uri);
}

void PageKeeper::process_ended(WebView& view, const std::string& why) {
  restore(view, why);
}

void PageKeeper::restore(WebView& view, const std::string& why) {
  if (own_page_.empty()) return;
  if (!restarts_.take(RestartBudget::Clock::now())) {
    std::fprintf(stderr,
                 localized("[velumetra] %s window: %s; its page was loaded again too often and "
                           "is left as it is\n"),
                 label_.c_str(), why.c_str());
    return;
  }
  std::fprintf(stderr, localized("[velumetra] %s window: %s; loading its page again\n"),
               label_.c_str(), why.c_str());
  view.load_own_page(own_page_);
}

}  // namespace velumetra::runtime
