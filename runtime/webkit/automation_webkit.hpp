// Remote automation of our own web views, for end-to-end tests driven through
// WebDriver. Off unless the environment asks for it.
#pragma once

#include <webkit2/webkit2.h>

#include <functional>

#include "runtime/core/app_context.hpp"

namespace velumetra::runtime {

// VELUMETRA_AUTOMATION=1 asks for it; nothing else turns it on.
bool automation_requested();
// `first_view` answers the view a driver's new browsing context gets; it and
// `identity` must outlive the context.
void allow_automation(WebKitWebContext* context, const Identity& identity,
                      const std::function<WebKitWebView*()>& first_view);

}  // namespace velumetra::runtime
