#pragma once
// Test helpers: a scratch directory removed with everything in it, and a
// virtual file system mounted on one for tests of code that reads and
// writes through it.
#include <gtest/gtest.h>
#include <string>

// A fresh directory under /tmp, removed recursively when the object goes away.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir &) = delete;
  TempDir &operator=(const TempDir &) = delete;

  const std::string &path() const { return path_; }
  std::string file(const std::string &relative) const { return path_ + "/" + relative; }
  void write(const std::string &relative, const std::string &content) const;  // creates parents
  std::string read(const std::string &relative) const;                        // "" when missing
  bool exists(const std::string &relative) const;

 private:
  std::string path_;
};

// PhysicsFS started with SDL's allocator, the scratch directory mounted at
// the root and set as the write directory; stopped again after each test.
class VfsTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  TempDir dir;
};
