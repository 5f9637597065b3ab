// One of the desktop's services that say whether the session is locked or its screensaver runs.
#pragma once

#include <functional>

namespace velumetra::runtime {

class LockSource {
 public:
  // `changed` runs on the UI thread when what the source says changes.
  using Changed = std::function<void()>;
  virtual ~LockSource() = default;
  // False until the service has said otherwise, and again once it is gone.
  virtual bool locked() const = 0;
};

}  // namespace velumetra::runtime
