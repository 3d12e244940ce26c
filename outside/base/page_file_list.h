// The files of a report's pages in page order, as a list that holds no name per page: each name
// is made when it is asked for, so that the list of a report of any length takes the same room.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace tavir {

class PageFileList {
 public:
  // Page n's file (n from 1); "" for a page that has no file (it could not be written).
  using NameOf = std::function<std::string(int)>;

  PageFileList() = default;
  PageFileList(int pages, NameOf name_of) : pages_(pages), name_of_(std::move(name_of)) {}
  // A list of the names as they are.
  explicit PageFileList(std::vector<std::string> names) {
    auto held = std::make_shared<const std::vector<std::string>>(std::move(names));
    pages_ = static_cast<int>(held->size());
    name_of_ = [held](int n) { return (*held)[static_cast<std::size_t>(n - 1)]; };
  }

  std::size_t size() const { return static_cast<std::size_t>(pages_); }
  bool empty() const { return pages_ == 0; }
  // The file of the page at `index` (from 0).
  std::string operator[](std::size_t index) const { return name_of_(static_cast<int>(index) + 1); }
  void clear() {
    pages_ = 0;
    name_of_ = nullptr;
  }

 private:
  int pages_ = 0;
  NameOf name_of_;
};

}  // namespace tavir
