// What this build is, in the words of the release manifest: the target keys a
// platform entry is looked up by, and the values of the endpoint template.
#pragma once

#include <string>
#include <vector>

namespace velumetra::services::updater {

struct UpdateTarget {
  std::string os;           // "linux"
  std::string arch;         // "x86_64", "aarch64", ...
  std::string bundle_type;  // "folder": a self-contained folder with its marker

  // In order of preference: "<os>-<arch>-<bundle_type>", then "<os>-<arch>".
  std::vector<std::string> keys() const;
};

// The target this program was built for.
UpdateTarget current_target();

}  // namespace velumetra::services::updater
