// Owning handle for C library objects released by a plain function
// (`curl_easy_cleanup`, `archive_read_free`, ...), so no early return leaks one.
#pragma once

#include <memory>

namespace velumetra::runtime {

template <auto Release>
struct ReleaseWith {
  template <class T>
  void operator()(T* handle) const {
    if (handle) Release(handle);
  }
};

// UniqueHandle<CURL, curl_easy_cleanup> handle{curl_easy_init()};
template <class T, auto Release>
using UniqueHandle = std::unique_ptr<T, ReleaseWith<Release>>;

}  // namespace velumetra::runtime
