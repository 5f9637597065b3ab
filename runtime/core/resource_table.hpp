// Native things a page holds on to between calls (a pending update, say),
// addressed by a number the page can carry. One table per web view: the page
// that made a resource is the only one that can reach it, and the table is
// emptied when that page is closed or replaced by a reload.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

namespace velumetra::runtime {

using ResourceId = std::uint32_t;

// Anything kept in the table; its destructor releases what it holds.
class Resource {
 public:
  virtual ~Resource() = default;
};

// Safe to use from any thread.
class ResourceTable {
 public:
  // Ids are never reused within a table, so a stale id cannot reach a newer resource.
  ResourceId add(std::shared_ptr<Resource> resource);

  // The resource under `id` if it is there and of type T; otherwise nothing.
  // The answer stays valid after the table lets go of it.
  template <class T>
  std::shared_ptr<T> get(ResourceId id) const {
    return std::dynamic_pointer_cast<T>(find(id));
  }

  void clear();
  std::size_t size() const;

 private:
  std::shared_ptr<Resource> find(ResourceId id) const;

  mutable std::mutex mutex_;
  std::map<ResourceId, std::shared_ptr<Resource>> resources_;
  ResourceId next_id_ = 1;
};

}  // namespace velumetra::runtime
