#pragma once

namespace velumetra::shell {

// From here on the program's own messages (its help, its lines on standard error) are in the
// language the environment's locale asks for, where its catalogue holds one, and in English
// otherwise. First of all in main(), before any thread starts.
void speak_users_language();

}  // namespace velumetra::shell
