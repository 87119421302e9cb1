// TimedBytes: scripted input of the virtual machine, bytes that fall due at a
// clock time. They stay in the order of their times and, for equal times, in
// the order they were added, so input added later for an earlier time goes
// behind what is due by then. The console's keys (console.h) and the FOSSIL
// caller's bytes (fossil.h) are each one of these.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string_view>

#include "platform/clock.h"

namespace platform {

class TimedBytes {
 public:
  // Each byte of `bytes` falls due at clock millisecond `at`.
  void Add(std::int64_t at, std::string_view bytes) {
    auto pos = After(at);
    std::deque<Entry> add;
    for (char c : bytes) add.push_back(Entry{at, static_cast<std::uint8_t>(c)});
    queue_.insert(pos, add.begin(), add.end());
  }

  bool empty() const { return queue_.empty(); }
  std::size_t size() const { return queue_.size(); }
  // The first byte is due at clock millisecond `now`.
  bool DueBy(std::int64_t now) const { return !queue_.empty() && queue_.front().at <= now; }
  // The first byte and its time (not empty).
  std::uint8_t front() const { return queue_.front().byte; }
  std::int64_t front_at() const { return queue_.front().at; }
  void pop_front() { queue_.pop_front(); }
  // When the first byte due after `now` falls due; kNoEvent when none is.
  std::int64_t NextAfter(std::int64_t now) const {
    auto due = After(now);
    return due == queue_.end() ? kNoEvent : due->at;
  }

 private:
  struct Entry {
    std::int64_t at;
    std::uint8_t byte;
  };
  std::deque<Entry>::const_iterator After(std::int64_t t) const {
    return std::upper_bound(queue_.begin(), queue_.end(), t,
                            [](std::int64_t at, const Entry& e) { return at < e.at; });
  }

  std::deque<Entry> queue_;
};

}  // namespace platform
