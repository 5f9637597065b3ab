/*
 * Files shared resources under ids counted up from 1, with one mutex guarding both the map and the
 * counter.
 */
#include "runtime/core/resource_table.hpp"

#include <utility>

namespace velumetra::runtime {

ResourceId ResourceTable::add(std::shared_ptr<Resource> resource) {
  std::lock_guard lock(mutex_);
  const auto id = next_id_++;
  resources_.emplace(id, std::move(resource));
  return id;
}

void ResourceTable::clear() {
  // Released outside the lock: a resource's destructor may take its time.
  std::map<ResourceId, std::shared_ptr<Resource>> released;
  {
    std::lock_guard lock(mutex_);
    released.swap(resources_);
  }
}

std::size_t ResourceTable::size() const {
  std::lock_guard lock(mutex_);
  return resources_.size();
}

std::shared_ptr<Resource> ResourceTable::find(ResourceId id) const {
  std::lock_guard lock(mutex_);
  const auto found = resources_.find(id);
  // The shared pointer is copied while the lock is held, so a clear() on another thread cannot
  // destroy the resource before the caller owns a share.
  return found == resources_.end() ? nullptr : found->second;
}

}  // namespace velumetra::runtime
