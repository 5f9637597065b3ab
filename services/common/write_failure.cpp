/*
 * Sorts an error's errno into a few words; a used-up quota or a file-size limit counts as a full
 * disk.
 */
#include "services/common/write_failure.hpp"

#include <cerrno>

namespace velumetra::services {

const char* write_failure_kind(const runtime::Error& error) {
  switch (error.system_error) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return "full";
    case EROFS:
      return "read-only";
    case EACCES:
    case EPERM:
      return "denied";
    // Errors with no matching errno end here too.
    default:
      return "failed";
  }
}

}  // namespace velumetra::services
