#include "vesk32/app/ShellRequestQueue.h"

#include <algorithm>
#include <filesystem>

namespace vesk {
namespace {

// "/d/./a.cfg" and "/d//a.cfg" name the same file as "/d/a.cfg"; links are not followed (the
// file is not touched here).
std::string SameFileKey(const std::string& path) {
  return std::filesystem::path(path).lexically_normal().string();
}

}  // namespace

ShellRequestQueue::Admission ShellRequestQueue::Submit(const std::string& path) {
  const std::string key = SameFileKey(path);
  if (std::any_of(waiting_.begin(), waiting_.end(),
                  [&](const std::string& p) { return SameFileKey(p) == key; }))
    return Admission::Merged;
  if (waiting_.size() >= capacity_) return Admission::Full;
  waiting_.push_back(path);
  return Admission::Queued;
}

bool ShellRequestQueue::Leave() {
  if (depth_ == 0) return false;  // unbalanced: never wrap below zero
  --depth_;
  return depth_ == 0 && !waiting_.empty();
}

std::optional<std::string> ShellRequestQueue::TakeNext() {
  if (depth_ > 0 || waiting_.empty()) return std::nullopt;
  std::string p = std::move(waiting_.front());
  waiting_.pop_front();
  return p;
}

}  // namespace vesk
