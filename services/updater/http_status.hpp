// Reason phrases by status code: HTTP/2 answers carry none, so messages that
// name a status take the phrase from here.
#pragma once

#include <string>
#include <string_view>

namespace velumetra::services::updater {

// The standard phrase, or an empty text for a code that has none.
std::string_view reason_phrase(long status);

// "404 Not Found", or just "599" for a code without a phrase.
std::string status_text(long status);

}  // namespace velumetra::services::updater
