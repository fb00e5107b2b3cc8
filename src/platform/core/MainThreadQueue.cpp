#include "platform/core/MainThreadQueue.h"

namespace platform {

void MainThreadQueue::Post(std::function<void()> work) {
  std::lock_guard lock(mutex_);
  posted_.push_back(std::move(work));
}

void MainThreadQueue::RunPosted() {
  {
    std::lock_guard lock(mutex_);
    if (posted_.empty()) return;
    running_.swap(posted_);
  }
  // Outside the lock: the work may post more, which lands in the emptied list for next frame.
  for (auto& work : running_)
    if (work) work();
  running_.clear();
}

size_t MainThreadQueue::PendingCount() const {
  std::lock_guard lock(mutex_);
  return posted_.size();
}

}  // namespace platform
