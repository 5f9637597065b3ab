// Remote automation of our own web views, for end-to-end tests driven through
// WebDriver. Off unless the environment asks for it.
#pragma once

#include <webkit2/webkit2.h>

namespace velumetra::runtime {

class Application;

// VELUMETRA_AUTOMATION=1 asks for it; nothing else turns it on.
bool automation_requested();
void allow_automation(WebKitWebContext* context, Application& app);

}  // namespace velumetra::runtime
