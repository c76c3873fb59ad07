// Marks and counts that one thread writes while others read them without the
// thread module's lock (cancel requests, blocked and finished marks, the live
// count, a yield's wake mark). Every access goes through these, so a reader
// never sees a torn or stale-forever value; the fields themselves stay plain
// members so that records can still be zero-filled as a whole.
#pragma once

#include <atomic>

template <typename T>
T MarkGet(const T& field) {
  return std::atomic_ref<T>(const_cast<T&>(field)).load(std::memory_order_acquire);
}

template <typename T>
void MarkSet(T& field, T value) {
  std::atomic_ref<T>(field).store(value, std::memory_order_release);
}

// Adds delta and returns the new value.
template <typename T>
T MarkAdd(T& field, T delta) {
  return std::atomic_ref<T>(field).fetch_add(delta, std::memory_order_acq_rel) + delta;
}
