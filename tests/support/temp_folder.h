#pragma once
// A fresh private folder (0700 on POSIX) under the temporary-files folder, or under `parent`,
// for the length of a test; removed with everything in it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace plinq::testing {

struct TempFolder {
  std::filesystem::path path;

  explicit TempFolder(const std::string& prefix = "plinq-test-",
                      const std::filesystem::path& parent = std::filesystem::temp_directory_path()) {
    namespace fs = std::filesystem;
    std::random_device seed;
    std::mt19937_64 random((static_cast<uint64_t>(seed()) << 32) ^ seed());
    for (int attempt = 0; attempt < 100 && path.empty(); ++attempt) {
      fs::path candidate = parent / (prefix + std::to_string(random() % 100000000));
      std::error_code ec;
      // Created here, so no one else's folder of the same name is taken over.
      if (fs::create_directory(candidate, ec)) path = candidate;
    }
    if (path.empty()) {
      ADD_FAILURE() << "no temporary folder could be made under " << parent;
      return;
    }
    std::error_code ec;
    fs::permissions(path, fs::perms::owner_all, fs::perm_options::replace, ec);
  }
  ~TempFolder() {
    std::error_code ec;
    if (!path.empty()) std::filesystem::remove_all(path, ec);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  // The names in the folder and below it, sorted.
  std::vector<std::string> entries() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::recursive_directory_iterator(path))
      names.push_back(std::filesystem::relative(e.path(), path).generic_string());
    std::sort(names.begin(), names.end());
    return names;
  }
};

}  // namespace plinq::testing
