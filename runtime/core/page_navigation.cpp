/*
 * Builds page addresses and judges navigations by comparing address text, without parsing or
 * normalising it.
 */
#include "runtime/core/page_navigation.hpp"

namespace velumetra::runtime {
namespace {

std::string_view without_query_or_fragment(std::string_view uri) {
  return uri.substr(0, uri.find_first_of("?#"));
}

}  // namespace

std::string page_address(std::string_view page_path) {
  std::string uri(kPageOrigin);
  if (!page_path.starts_with('/')) uri += '/';
  uri += page_path;
  return uri;
}

bool is_our_page(std::string_view uri) {
  return uri.starts_with(kPageOrigin) && uri.substr(kPageOrigin.size()).starts_with('/');
}

bool is_own_page(std::string_view own_page, std::string_view uri) {
  // Only `uri` is cut, so `own_page` must itself carry no query or fragment to match.
  return !own_page.empty() && without_query_or_fragment(uri) == own_page;
}

NavigationRule judge_navigation(std::string_view own_page, std::string_view requested) {
  // Comes first, as the own page also passes is_our_page and would be kept to frames.
  if (is_own_page(own_page, requested)) return NavigationRule::allow;
  if (without_query_or_fragment(requested) == "about:blank") {
    return NavigationRule::blank_in_frame_only;
  }
  if (is_our_page(requested)) return NavigationRule::allow_in_frame_only;
  return NavigationRule::refuse;
}

}  // namespace velumetra::runtime
