#include "platform/font_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace stripemark::platform {
namespace {

namespace fs = std::filesystem;

constexpr const char* kOcrBFile = "/usr/share/fonts/opentype/ocr-b/OCRB.otf";

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void Spill(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

// Moves a file's modification time a minute on.
void Touch(const std::string& path) {
  struct stat status;
  ASSERT_EQ(::stat(path.c_str(), &status), 0) << path;
  timespec times[2] = {status.st_atim, status.st_mtim};
  times[1].tv_sec += 60;
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

// The cache text with the face remembered for `name` pointing at another font file, stamped as
// that file is now: what a cache written when fontconfig gave that file would say.
std::string PointedAt(const std::string& text, const std::string& name, const std::string& path) {
  struct stat status;
  EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
  std::istringstream lines(text);
  std::string line, out;
  bool replaced = false;
  while (std::getline(lines, line)) {
    if (line.rfind("face\t", 0) == 0 && line.find("\t" + name + "\t") != std::string::npos) {
      line = "face\t0 0 80 0 " + std::to_string(status.st_mtim.tv_sec) + ' ' +
             std::to_string(status.st_mtim.tv_nsec) + ' ' + std::to_string(status.st_size) + '\t' +
             name + '\t' + path;
      replaced = true;
    }
    out += line + '\n';
  }
  EXPECT_TRUE(replaced) << text;
  return out;
}

// Each test with a cache folder and a configuration folder of its own, both empty.
class FontCacheTest : public testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::path(testing::TempDir()) /
            ("font-cache-" + std::to_string(::getpid()) + "-" +
             testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    fs::create_directories(root_ / "config");
    for (const char* name : {"XDG_CACHE_HOME", "XDG_CONFIG_HOME", "LANG"}) {
      const char* value = std::getenv(name);
      saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
    }
    ::setenv("XDG_CACHE_HOME", (root_ / "cache").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
    expected_ = FindFontFile("sans-serif");
    ASSERT_TRUE(expected_);
    ASSERT_NE(expected_->path, kOcrBFile);
  }
  void TearDown() override {
    for (const auto& [name, value] : saved_) {
      if (value) {
        ::setenv(name.c_str(), value->c_str(), 1);
      } else {
        ::unsetenv(name.c_str());
      }
    }
    fs::remove_all(root_);
  }

  std::string Path() const { return FontCachePath(); }
  // The sans-serif face as the cache gives it.
  std::string Remembered() const {
    const std::optional<FontFile> file = FindFontFileRemembered("sans-serif", Family::kAny);
    return file ? file->path : "(none)";
  }
  // Writes the cache, then points its sans-serif face at `path` and checks that it is taken.
  void RememberAt(const std::string& path) {
    ASSERT_EQ(Remembered(), expected_->path);
    Spill(Path(), PointedAt(Slurp(Path()), "sans-serif", path));
    ASSERT_EQ(Remembered(), path) << "a fresh cache is taken as it is";
  }

  fs::path root_;
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
  std::optional<FontFile> expected_;
};

TEST_F(FontCacheTest, TheCacheLivesInTheUsersCacheFolder) {
  EXPECT_EQ(Path(), (root_ / "cache" / "stripemark" / "fonts").string());
  ::setenv("XDG_CACHE_HOME", "relative/cache", 1);  // not absolute: ignored
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] == '/') {
    EXPECT_EQ(Path(), std::string(home) + "/.cache/stripemark/fonts");
  }
}

// The answer is fontconfig's, written down for the next run, and what is written down is taken
// without asking fontconfig while nothing it rests on has changed: here a cache that names
// another font file, as if fontconfig had given that one.
TEST_F(FontCacheTest, AFreshCacheIsTakenAsItIs) {
  EXPECT_FALSE(fs::exists(Path()));
  const std::optional<FontFile> first = FindFontFileRemembered("sans-serif", Family::kAny);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->path, expected_->path);
  EXPECT_EQ(first->index, expected_->index);
  EXPECT_EQ(first->weight, expected_->weight);
  ASSERT_TRUE(fs::exists(Path()));
  // A second face joins the first in the same file.
  const std::optional<FontFile> bold = FindFontFileRemembered("sans-serif:bold", Family::kAny);
  ASSERT_TRUE(bold);
  EXPECT_EQ(bold->path, FindFontFile("sans-serif:bold")->path);
  RememberAt(kOcrBFile);
  const std::optional<FontFile> bold_again =
      FindFontFileRemembered("sans-serif:bold", Family::kAny);
  ASSERT_TRUE(bold_again);
  EXPECT_EQ(bold_again->path, bold->path);
  EXPECT_EQ(bold_again->weight, bold->weight);
  // The same name asked with the family held to is another entry.
  const std::optional<FontFile> asked = FindFontFileRemembered("sans-serif", Family::kAsked);
  ASSERT_TRUE(asked);
  EXPECT_EQ(asked->path, expected_->path);
  EXPECT_EQ(Remembered(), kOcrBFile);
}

// A font file changed since the cache was written sends the look-up back to fontconfig, whose
// answer is written down in its place.
TEST_F(FontCacheTest, AFontFileChangedSinceIsLookedUpAgain) {
  const std::string copy = (root_ / "copy.otf").string();
  fs::copy_file(kOcrBFile, copy);
  RememberAt(copy);
  Touch(copy);
  EXPECT_EQ(Remembered(), expected_->path);
  EXPECT_EQ(Slurp(Path()).find(copy), std::string::npos) << "the stale face is dropped";
  EXPECT_EQ(Remembered(), expected_->path);
}

// So does a configuration changed since: a user's configuration file that appears, one that is
// edited, a folder of them that appears, or another language.
TEST_F(FontCacheTest, AConfigurationChangedSinceIsLookedUpAgain) {
  const fs::path user = root_ / "config" / "fontconfig";
  const std::string empty_config = "<?xml version=\"1.0\"?>\n<fontconfig></fontconfig>\n";
  struct Case {
    const char* what;
    std::function<void()> change;
  };
  const Case cases[] = {
      {"a user configuration appears",
       [&] {
         fs::create_directories(user);
         Spill((user / "fonts.conf").string(), empty_config);
       }},
      {"the user configuration is edited", [&] { Touch((user / "fonts.conf").string()); }},
      {"a folder of configuration appears", [&] { fs::create_directories(user / "conf.d"); }},
      {"another language", [] { ::setenv("LANG", "de_DE.UTF-8", 1); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RememberAt(kOcrBFile);
    c.change();
    EXPECT_EQ(Remembered(), expected_->path);
    EXPECT_EQ(Slurp(Path()).find(kOcrBFile), std::string::npos) << "the stale face is dropped";
  }
}

// A cache that cannot be read, or is not one whole cache file, is passed over and written anew;
// one that cannot be written is no error either.
TEST_F(FontCacheTest, ABrokenCacheIsPassedOver) {
  ASSERT_EQ(Remembered(), expected_->path);
  const std::string whole = PointedAt(Slurp(Path()), "sans-serif", kOcrBFile);
  const std::string broken[] = {
      "",
      "not a cache at all\n",
      whole.substr(0, whole.size() - 4),                              // cut short before its end
      whole.substr(0, whole.rfind("end\n")),                          // its last line missing
      "stripemark fonts 999\n" + whole.substr(whole.find('\n') + 1),  // another version
      std::string("stripemark fonts 1\nface\tx y z\tsans-serif\t") + kOcrBFile + "\nend\n",
      whole + "and more\n",
  };
  for (const std::string& text : broken) {
    SCOPED_TRACE(text.substr(0, 60));
    Spill(Path(), text);
    EXPECT_EQ(Remembered(), expected_->path);
    EXPECT_NE(Slurp(Path()), text) << "written anew";
  }
  // A folder where the file should be: neither read nor replaced.
  fs::remove(Path());
  fs::create_directories(Path());
  EXPECT_EQ(Remembered(), expected_->path);
  EXPECT_TRUE(fs::is_directory(Path()));
  // A cache folder under a plain file: nothing can be made there.
  Spill((root_ / "plain").string(), "a file\n");
  ::setenv("XDG_CACHE_HOME", (root_ / "plain" / "cache").c_str(), 1);
  EXPECT_EQ(Remembered(), expected_->path);
  // No temporary file is left anywhere.
  for (const auto& entry : fs::recursive_directory_iterator(root_ / "cache")) {
    EXPECT_EQ(entry.path().filename().string().find("fonts."), std::string::npos) << entry.path();
  }
}

}  // namespace
}  // namespace stripemark::platform
