/*
 * Shares a list of pointers between threads without owning the objects. Single operations lock for
 * themselves; a caller that iterates or combines steps holds the lock through LockList or the
 * scope guard.
 */
#pragma once

#include <algorithm>
#include <mutex>
#include <vector>

namespace animgraph {

// A pointer list guarded by a lock that its holder may take again.
template <class T>
class TThreadList {
 public:
  std::vector<T*>& LockList() {
    // Still held on return: the same thread must call UnlockList, and use the reference only until
    // then.
    FLock.lock();
    return FItems;
  }
  void UnlockList() { FLock.unlock(); }

  void Add(T* item) {
    std::lock_guard<std::recursive_mutex> hold(FLock);
    // Adding an item twice keeps one entry, so a single Remove is enough.
    if (std::find(FItems.begin(), FItems.end(), item) == FItems.end()) FItems.push_back(item);
  }
  void Remove(T* item) {
    std::lock_guard<std::recursive_mutex> hold(FLock);
    auto it = std::find(FItems.begin(), FItems.end(), item);
    if (it != FItems.end()) FItems.erase(it);
  }
  std::size_t Count() {
    std::lock_guard<std::recursive_mutex> hold(FLock);
    return FItems.size();
  }

 private:
  std::recursive_mutex FLock;
  std::vector<T*> FItems;
};

// Holds a TThreadList's lock for a scope.
template <class T>
class TThreadListLock {
 public:
  // FList and the list behind it must outlive this guard, whose destructor unlocks it.
  explicit TThreadListLock(TThreadList<T>& list) : FList(list), FItems(list.LockList()) {}
  ~TThreadListLock() { FList.UnlockList(); }
  TThreadListLock(const TThreadListLock&) = delete;
  TThreadListLock& operator=(const TThreadListLock&) = delete;
  std::vector<T*>& Items() { return FItems; }

 private:
  TThreadList<T>& FList;
  std::vector<T*>& FItems;
};

}  // namespace animgraph
