// Where a window's web view may go: its own page, reloads included, and nothing
// else; frames inside it may also show our other pages and about:blank.
#pragma once

#include <string>
#include <string_view>

namespace velumetra::runtime {

// Our pages live at velumetra://app/<path>; one host so all of them share one origin.
inline constexpr std::string_view kPageScheme = "velumetra";
inline constexpr std::string_view kPageOrigin = "velumetra://app";

// The address of the page file at `page_path` (with or without its leading '/').
std::string page_address(std::string_view page_path);

// True when `uri` is one of our pages, whichever.
bool is_our_page(std::string_view uri);

enum class NavigationRule {
  allow,                // the window's own page
  refuse,               // anywhere else
  allow_in_frame_only,  // another of our pages: a frame may show it, the window may not
  blank_in_frame_only,  // about:blank: the same, decided before any document changes
};

// `own_page` and `requested` are absolute addresses; query and fragment are ignored.
NavigationRule judge_navigation(std::string_view own_page, std::string_view requested);

// True when `uri` is `own_page`, whatever its query or fragment.
bool is_own_page(std::string_view own_page, std::string_view uri);

}  // namespace velumetra::runtime
