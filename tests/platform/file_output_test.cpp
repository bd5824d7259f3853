#include "platform/file_output.h"

#include <gtest/gtest.h>
#include <limits.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/error.h"
#include "platform/text.h"
#include "support/errors.h"
#include "support/files.h"
#include "support/other_user.h"
#include "support/temp_folder.h"

namespace stripemark::platform {
namespace {

namespace fs = std::filesystem;
using testing_support::ErrorFrom;
using testing_support::ReadAll;
using testing_support::RunAsNobody;
using testing_support::Snapshot;
using testing_support::Tree;
using testing_support::WriteAll;

std::vector<std::byte> Pattern(std::size_t size, unsigned seed) {
  std::vector<std::byte> bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::byte>((i * 31 + seed) & 0xFF);
  return bytes;
}

std::string AsText(const std::vector<std::byte>& bytes) {
  return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

mode_t ModeOf(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(lstat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}

// How a test's files are saved: by path, or through their folder held open.
enum class Way { kByPath, kHeldFolder };

class FileOutputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Work from inside the folder, so that a relative path taken the wrong way still lands in it
    // (where the checks see it) rather than wherever the tests were started.
    saved_cwd_ = fs::current_path();
    fs::current_path(dir_);
  }

  void TearDown() override {
    std::error_code ignored;
    fs::current_path(saved_cwd_, ignored);
  }

  std::string PathOf(const std::string& name) const { return folder_ / name; }

  // Saves the file `name` of the test's folder as the test's way says: by its path, or by its name
  // in its folder held open (opened for this save, as a batch opens a folder for its first file).
  void Write(const std::string& name, std::span<const std::span<const std::byte>> records) {
    const std::string path = PathOf(name);
    if (way_ == Way::kByPath) {
      WriteWholeFile(FromUtf8(path), records);
      return;
    }
    const std::size_t slash = path.rfind('/');
    OutputFolder(path.substr(0, slash)).WriteWholeFile(path.substr(slash + 1), records);
  }

  Way way_ = Way::kByPath;

  testing_support::TempFolder folder_{"stripemark-output-"};
  const std::string dir_ = folder_.path();
  fs::path saved_cwd_;
};

// The save's promises, kept whichever way a file is saved.
class FileOutputWaysTest : public FileOutputTest, public ::testing::WithParamInterface<Way> {
 protected:
  void SetUp() override {
    FileOutputTest::SetUp();
    way_ = GetParam();
  }
};

INSTANTIATE_TEST_SUITE_P(Ways, FileOutputWaysTest,
                         ::testing::Values(Way::kByPath, Way::kHeldFolder),
                         [](const ::testing::TestParamInfo<Way>& info) {
                           return info.param == Way::kByPath ? "ByPath" : "HeldFolder";
                         });

// The three records of a picture file: a short header, a longer one, then the body.
struct Records {
  std::vector<std::byte> header = Pattern(14, 1);
  std::vector<std::byte> info = Pattern(48, 2);
  std::vector<std::byte> body;
  std::array<std::span<const std::byte>, 3> spans;

  explicit Records(std::size_t body_size) : body(Pattern(body_size, 3)) {
    spans = {std::span<const std::byte>(header), std::span<const std::byte>(info),
             std::span<const std::byte>(body)};
  }
  std::string Joined() const { return AsText(header) + AsText(info) + AsText(body); }
};

TEST_P(FileOutputWaysTest, NewFileHoldsExactlyTheRecordsInOrder) {
  for (std::size_t body_size : {std::size_t{0}, std::size_t{1}, std::size_t{70000}}) {
    SCOPED_TRACE(body_size);
    Records records(body_size);
    std::string name = "label" + std::to_string(body_size) + ".bmp";
    Write(name, records.spans);
    EXPECT_EQ(ReadAll(PathOf(name)), records.Joined());
  }
  EXPECT_EQ(Snapshot(dir_).size(), 3u) << "only the three files, no temporary one";
}

TEST_P(FileOutputWaysTest, ListedRecordsAndNoRecords) {
  std::vector<std::byte> first = Pattern(5, 7);
  std::vector<std::byte> empty;
  std::vector<std::byte> last = Pattern(9, 8);
  WriteWholeFile(FromUtf8(PathOf("listed.bmp")), {first, empty, last});
  EXPECT_EQ(ReadAll(PathOf("listed.bmp")), AsText(first) + AsText(last));

  WriteAll(PathOf("emptied.bmp"), "old content");
  Write("emptied.bmp", {});
  EXPECT_TRUE(fs::is_regular_file(PathOf("emptied.bmp")));
  EXPECT_EQ(fs::file_size(PathOf("emptied.bmp")), 0u);
}

TEST_F(FileOutputTest, BareNameIsWrittenInTheWorkingFolder) {
  Records records(6);
  WriteWholeFile(u"bare.bmp", records.spans);
  EXPECT_EQ(
      Snapshot(dir_),
      (Tree{{"bare.bmp", "file " + std::to_string(ModeOf("bare.bmp")) + " " + records.Joined()}}));
}

TEST_P(FileOutputWaysTest, LongerExistingFileIsReplacedWhole) {
  WriteAll(PathOf("label.bmp"), std::string(5000, 'x'));
  Records records(10);
  Write("label.bmp", records.spans);
  EXPECT_EQ(fs::file_size(PathOf("label.bmp")), 72u);
  EXPECT_EQ(ReadAll(PathOf("label.bmp")), records.Joined());
}

TEST_P(FileOutputWaysTest, NewFileGetsModeOfTheUmask) {
  const mode_t saved = umask(027);
  Records records(4);
  Write("label.bmp", records.spans);
  umask(saved);
  EXPECT_EQ(ModeOf(PathOf("label.bmp")), 0640u);
}

TEST_P(FileOutputWaysTest, ExistingFileKeepsItsModeAndOwner) {
  const mode_t saved = umask(022);
  WriteAll(PathOf("label.bmp"), "old");
  ASSERT_EQ(chmod(PathOf("label.bmp").c_str(), 0620), 0);
  const bool superuser = geteuid() == 0;
  if (superuser) {
    ASSERT_EQ(chown(PathOf("label.bmp").c_str(), 4321, 4322), 0);
  }

  Records records(4);
  Write("label.bmp", records.spans);
  umask(saved);

  EXPECT_EQ(ReadAll(PathOf("label.bmp")), records.Joined());
  EXPECT_EQ(ModeOf(PathOf("label.bmp")), 0620u);
  if (superuser) {
    struct stat info {};
    ASSERT_EQ(stat(PathOf("label.bmp").c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, 4321u);
    EXPECT_EQ(info.st_gid, 4322u);
  }
}

TEST_F(FileOutputTest, PathsThatNameNoWritableFileRaiseAndChangeNothing) {
  fs::create_directory(PathOf("folder"));
  WriteAll(PathOf("folder/inside.bmp"), "inside");
  WriteAll(PathOf("plain.txt"), "plain");
  ASSERT_EQ(symlink("folder", PathOf("folder-link").c_str()), 0);
  ASSERT_EQ(mkfifo(PathOf("pipe").c_str(), 0644), 0);
  const Tree before = Snapshot(dir_);

  struct Case {
    std::string path;
    int32_t number;
  };
  const Case cases[] = {
      {PathOf("missing/label.bmp"), err::kPathNotFound},
      {PathOf("missing/deeper/label.bmp"), err::kPathNotFound},
      {PathOf("plain.txt/label.bmp"), err::kPathNotFound},
      {PathOf("folder"), err::kPathFileAccessError},
      {PathOf("folder/"), err::kPathFileAccessError},
      {PathOf("folder-link"), err::kPathFileAccessError},
      {PathOf("new-folder/"), err::kPathFileAccessError},
      {"", err::kPathFileAccessError},
      {PathOf("pipe"), err::kPathFileAccessError},
  };
  Records records(16);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    std::optional<RuntimeError> error =
        ErrorFrom([&] { WriteWholeFile(FromUtf8(c.path), records.spans); });
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->number(), c.number);
    EXPECT_EQ(error->source(), kRuntimeSource);
    EXPECT_EQ(Snapshot(dir_), before);
  }
}

TEST_F(FileOutputTest, PathWithNulInsideIsRefusedNotCutShort) {
  Records records(4);
  std::u16string path = FromUtf8(PathOf("label.bmp"));
  path += u'\0';
  path += u"tail";
  std::optional<RuntimeError> error = ErrorFrom([&] { WriteWholeFile(path, records.spans); });
  ASSERT_TRUE(error.has_value());
  EXPECT_EQ(error->number(), err::kPathFileAccessError);
  EXPECT_TRUE(Snapshot(dir_).empty());
}

TEST_P(FileOutputWaysTest, ReadOnlyFileIsRefusedOnItsModeAlone) {
  struct Case {
    mode_t mode;
    bool refused;
  };
  const Case cases[] = {
      {0444, true},  {0400, true},  {0000, true},  {0555, true},
      {0200, false}, {0020, false}, {0002, false}, {0644, false},
  };
  Records records(8);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::oct << c.mode);
    const std::string path = PathOf("label.bmp");
    fs::remove(path);
    WriteAll(path, "old content");
    ASSERT_EQ(chmod(path.c_str(), c.mode), 0);
    const Tree before = Snapshot(dir_);

    std::optional<RuntimeError> error = ErrorFrom([&] { Write("label.bmp", records.spans); });
    if (c.refused) {
      ASSERT_TRUE(error.has_value());
      EXPECT_EQ(error->number(), err::kPermissionDenied);
      EXPECT_EQ(Snapshot(dir_), before);
    } else {
      EXPECT_FALSE(error.has_value()) << error->what();
      EXPECT_EQ(ReadAll(path), records.Joined());
      EXPECT_EQ(ModeOf(path), c.mode);
    }
  }
}

TEST_P(FileOutputWaysTest, SymbolicLinksAreWrittenThroughAndKept) {
  fs::create_directory(PathOf("real"));
  fs::create_directory(PathOf("links"));
  WriteAll(PathOf("real/label.bmp"), std::string(300, 'o'));
  ASSERT_EQ(chmod(PathOf("real/label.bmp").c_str(), 0604), 0);
  // A relative link read from its own folder, a link to that link, and one to a file not made yet.
  ASSERT_EQ(symlink("../real/label.bmp", PathOf("links/direct.bmp").c_str()), 0);
  ASSERT_EQ(symlink(PathOf("links/direct.bmp").c_str(), PathOf("chain.bmp").c_str()), 0);
  ASSERT_EQ(symlink("../real/fresh.bmp", PathOf("links/fresh.bmp").c_str()), 0);

  Records first(20);
  Write("links/direct.bmp", first.spans);
  EXPECT_EQ(ReadAll(PathOf("real/label.bmp")), first.Joined());
  EXPECT_EQ(ModeOf(PathOf("real/label.bmp")), 0604u);

  Records second(7);
  Write("chain.bmp", second.spans);
  EXPECT_EQ(ReadAll(PathOf("real/label.bmp")), second.Joined());

  Records third(3);
  Write("links/fresh.bmp", third.spans);
  EXPECT_EQ(ReadAll(PathOf("real/fresh.bmp")), third.Joined());

  const Tree expected = {
      {"chain.bmp", "link " + PathOf("links/direct.bmp")},
      {"links", "folder " + std::to_string(ModeOf(PathOf("links")))},
      {"links/direct.bmp", "link ../real/label.bmp"},
      {"links/fresh.bmp", "link ../real/fresh.bmp"},
      {"real", "folder " + std::to_string(ModeOf(PathOf("real")))},
      {"real/fresh.bmp",
       "file " + std::to_string(ModeOf(PathOf("real/fresh.bmp"))) + " " + third.Joined()},
      {"real/label.bmp", "file " + std::to_string(0604) + " " + second.Joined()},
  };
  EXPECT_EQ(Snapshot(dir_), expected);
}

// A link in a folder that is sticky and open to all (a shared temporary folder) is followed only
// when it is the follower's own or the folder owner's, as the kernel's protected_symlinks rule
// has it, whatever the machine's own setting: otherwise another user could plant a link there and
// have a save overwrite whatever file it names. A link anywhere else is followed as ever.
TEST_P(FileOutputWaysTest, LinksInASharedFolderAreFollowedOnlyWhereTheKernelWouldFollowThem) {
  if (geteuid() != 0) GTEST_SKIP() << "only the superuser can give files to a second user here";
  constexpr uid_t kRoot = 0;
  constexpr uid_t kOther = 65534;  // nobody: no entry in the user table is needed to own a file
  struct Case {
    const char* name;
    mode_t folder_mode;
    uid_t folder_owner;
    uid_t link_owner;
    bool follower_is_other;
    const char* written;  // the path saved, through the link in shared/
    int32_t number;       // 0: the file behind the link is written
  };
  const Case cases[] = {
      {"another user's link", 01777, kRoot, kOther, false, "shared/link.bmp",
       err::kPermissionDenied},
      {"another user's folder link", 01777, kRoot, kOther, false, "shared/dir/victim.bmp",
       err::kPermissionDenied},
      {"a link to another user's link", 01777, kRoot, kOther, false, "chain.bmp",
       err::kPermissionDenied},
      {"not sticky", 0777, kRoot, kOther, false, "shared/link.bmp", 0},
      {"sticky, not open to all", 01775, kRoot, kOther, false, "shared/link.bmp", 0},
      {"the follower's own link", 01777, kRoot, kRoot, false, "shared/link.bmp", 0},
      {"the folder owner's link", 01777, kOther, kOther, false, "shared/link.bmp", 0},
      {"the folder owner's link, another follower", 01777, kRoot, kRoot, true, "shared/link.bmp",
       0},
      {"the follower's own link, another folder owner", 01777, kRoot, kOther, true,
       "shared/link.bmp", 0},
  };
  ASSERT_EQ(chmod(dir_.c_str(), 0755), 0);
  Records records(9);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(PathOf("shared"));
    fs::remove_all(PathOf("real"));
    fs::remove(PathOf("chain.bmp"));
    fs::create_directory(PathOf("real"));
    ASSERT_EQ(chmod(PathOf("real").c_str(), 0777), 0);
    WriteAll(PathOf("real/victim.bmp"), std::string(40, 'v'));
    ASSERT_EQ(chmod(PathOf("real/victim.bmp").c_str(), 0666), 0);
    fs::create_directory(PathOf("shared"));
    ASSERT_EQ(chown(PathOf("shared").c_str(), c.folder_owner, c.folder_owner), 0);
    ASSERT_EQ(chmod(PathOf("shared").c_str(), c.folder_mode), 0);
    ASSERT_EQ(symlink("../real/victim.bmp", PathOf("shared/link.bmp").c_str()), 0);
    ASSERT_EQ(symlink("../real", PathOf("shared/dir").c_str()), 0);
    ASSERT_EQ(symlink("shared/link.bmp", PathOf("chain.bmp").c_str()), 0);
    for (const char* link : {"shared/link.bmp", "shared/dir"}) {
      ASSERT_EQ(lchown(PathOf(link).c_str(), c.link_owner, c.link_owner), 0);
    }
    const Tree before = Snapshot(dir_);

    const auto save = [&] {
      return testing_support::ErrorOf([&] { Write(c.written, records.spans); });
    };
    int32_t number = 0;
    if (c.follower_is_other) {
      std::string why;
      const std::optional<int> status = RunAsNobody(save, why);
      if (!status) GTEST_SKIP() << why;
      number = *status;
    } else {
      number = save();
    }
    EXPECT_EQ(number, c.number);
    if (c.number != 0) {
      EXPECT_EQ(Snapshot(dir_), before) << "nothing written, the link kept";
    } else {
      EXPECT_EQ(ReadAll(PathOf("real/victim.bmp")), records.Joined());
    }
  }
}

TEST_P(FileOutputWaysTest, ReadOnlyCheckLooksAtTheFileBehindALink) {
  WriteAll(PathOf("label.bmp"), "old");
  ASSERT_EQ(chmod(PathOf("label.bmp").c_str(), 0444), 0);
  ASSERT_EQ(symlink("label.bmp", PathOf("link.bmp").c_str()), 0);
  const Tree before = Snapshot(dir_);
  Records records(4);
  std::optional<RuntimeError> error = ErrorFrom([&] { Write("link.bmp", records.spans); });
  ASSERT_TRUE(error.has_value());
  EXPECT_EQ(error->number(), err::kPermissionDenied);
  EXPECT_EQ(Snapshot(dir_), before);
}

// Lowers the largest file this process may write, for the scope; writing past it fails with EFBIG
// (the signal that would come with it is ignored meanwhile). The limit binds the superuser too.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    saved_handler_ = signal(SIGXFSZ, SIG_IGN);
    rlimit lowered = saved_;
    lowered.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &lowered);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    signal(SIGXFSZ, saved_handler_);
  }

 private:
  rlimit saved_{};
  void (*saved_handler_)(int);
};

TEST_P(FileOutputWaysTest, FailedWriteLeavesNoTemporaryFileAndTheOldFileAsItWas) {
  WriteAll(PathOf("label.bmp"), "old content");
  ASSERT_EQ(chmod(PathOf("label.bmp").c_str(), 0640), 0);
  const Tree before = Snapshot(dir_);
  Records records(8192);
  std::optional<RuntimeError> replacing, creating;
  {
    FileSizeLimit limit(4096);
    replacing = ErrorFrom([&] { Write("label.bmp", records.spans); });
    creating = ErrorFrom([&] { Write("new.bmp", records.spans); });
  }
  ASSERT_TRUE(replacing.has_value());
  EXPECT_EQ(replacing->number(), err::kDeviceIoError);
  ASSERT_TRUE(creating.has_value());
  EXPECT_EQ(creating->number(), err::kDeviceIoError);
  EXPECT_EQ(Snapshot(dir_), before);
}

TEST_P(FileOutputWaysTest, FullDiskRaisesDiskFullAndLeavesTheOldFile) {
  if (std::optional<std::string> why = folder_.MountTmpfs("small", "size=64k")) {
    GTEST_SKIP() << "cannot mount a small file system here: " << *why;
  }
  WriteAll(PathOf("small/label.bmp"), "old content");
  const Tree before = Snapshot(dir_);
  Records records(1 << 20);
  for (const char* name : {"small/label.bmp", "small/new.bmp"}) {
    SCOPED_TRACE(name);
    std::optional<RuntimeError> error = ErrorFrom([&] { Write(name, records.spans); });
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->number(), err::kDiskFull);
    EXPECT_EQ(Snapshot(dir_), before);
  }
}

TEST_P(FileOutputWaysTest, ReadOnlyFileSystemRaisesPermissionDenied) {
  if (std::optional<std::string> why = folder_.MountTmpfs("frozen", "size=64k")) {
    GTEST_SKIP() << "cannot mount a small file system here: " << *why;
  }
  WriteAll(PathOf("frozen/label.bmp"), "old content");
  ASSERT_EQ(mount(nullptr, PathOf("frozen").c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0);
  const Tree before = Snapshot(dir_);
  Records records(4);
  for (const char* name : {"frozen/label.bmp", "frozen/new.bmp"}) {
    SCOPED_TRACE(name);
    std::optional<RuntimeError> error = ErrorFrom([&] { Write(name, records.spans); });
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->number(), err::kPermissionDenied);
    EXPECT_EQ(Snapshot(dir_), before);
  }
}

// The names that entries took in a folder while `action` ran: created, moved in or hard-linked.
std::vector<std::string> NamesAppearingIn(const std::string& folder,
                                          const std::function<void()>& action) {
  const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  EXPECT_GE(watch, 0);
  EXPECT_GE(inotify_add_watch(watch, folder.c_str(), IN_CREATE | IN_MOVED_TO), 0);
  action();
  std::vector<std::string> names;
  alignas(inotify_event) char buffer[16384];
  for (ssize_t length; (length = read(watch, buffer, sizeof buffer)) > 0;) {
    for (char* at = buffer; at < buffer + length;) {
      const auto* event = reinterpret_cast<const inotify_event*>(at);
      if (event->len > 0) names.emplace_back(event->name);
      at += sizeof(inotify_event) + event->len;
    }
  }
  close(watch);
  return names;
}

TEST_P(FileOutputWaysTest, NewFileAppearsOnlyUnderItsOwnNameAndOnlyWhenWhole) {
  Records records(50000);
  const std::vector<std::string> names =
      NamesAppearingIn(dir_, [&] { Write("label.bmp", records.spans); });
  EXPECT_EQ(names, std::vector<std::string>{"label.bmp"});
  EXPECT_EQ(ReadAll(PathOf("label.bmp")), records.Joined());
}

TEST_F(FileOutputTest, PathsUpToTheSystemsLongestWork) {
  // Nested folders of long names make a path of exactly the wanted length.
  auto path_of_length = [&](std::size_t length, const std::string& sub) {
    std::string folder = dir_ + "/" + sub;
    const std::string name = "/label.bmp";
    while (folder.size() + name.size() < length) {
      const std::size_t room = length - name.size() - folder.size() - 1;
      folder += "/" + std::string(std::min<std::size_t>(room, 200), 'd');
    }
    fs::create_directories(folder);
    return folder + name;
  };
  Records records(30);
  for (std::size_t length = PATH_MAX - 10; length < PATH_MAX; ++length) {
    SCOPED_TRACE(length);
    const std::string path = path_of_length(length, "n" + std::to_string(length));
    ASSERT_EQ(path.size(), length);
    WriteWholeFile(FromUtf8(path), records.spans);
    EXPECT_EQ(ReadAll(path), records.Joined());
    Records again(40);
    WriteWholeFile(FromUtf8(path), again.spans);  // replacing the file made just now
    EXPECT_EQ(ReadAll(path), again.Joined());
  }
  const std::string too_long = path_of_length(PATH_MAX, "long");
  ASSERT_EQ(too_long.size(), std::size_t{PATH_MAX});
  EXPECT_EQ(testing_support::ErrorOf([&] { WriteWholeFile(FromUtf8(too_long), records.spans); }),
            err::kPathFileAccessError);
}

TEST_P(FileOutputWaysTest, FolderSwitchedMeanwhileNeitherFailsTheSaveNorLeavesFilesBehind) {
  fs::create_directory(PathOf("a"));
  fs::create_directory(PathOf("b"));
  ASSERT_EQ(symlink("a", PathOf("current").c_str()), 0);
  std::atomic<bool> done{false};
  std::thread flipper([&] {
    // Points the link at the other folder, atomically, as fast as it can.
    for (bool to_b = true; !done.load(); to_b = !to_b) {
      unlink(PathOf("next").c_str());
      if (symlink(to_b ? "b" : "a", PathOf("next").c_str()) == 0) {
        rename(PathOf("next").c_str(), PathOf("current").c_str());
      }
    }
  });
  Records records(64);
  int failures = 0;
  for (int i = 0; i < 3000; ++i) {
    if (ErrorFrom([&] { Write("current/label.bmp", records.spans); })) ++failures;
  }
  done = true;
  flipper.join();
  EXPECT_EQ(failures, 0);
  for (const char* folder : {"a", "b"}) {
    SCOPED_TRACE(folder);
    const Tree tree = Snapshot(PathOf(folder));
    ASSERT_EQ(tree.size(), 1u) << "only the file itself, no temporary one";
    EXPECT_EQ(tree.begin()->first, "label.bmp");
    EXPECT_EQ(ReadAll(PathOf(folder) + "/label.bmp"), records.Joined());
  }
}

// Ownership and permissions as an ordinary user meets them in a shared folder: the rows run as
// nobody on files that belong to the superuser.
TEST_P(FileOutputWaysTest, AnotherUsersFileIsReplacedOnlyWhenTheCallerMayWriteIt) {
  struct Case {
    mode_t folder_mode;
    mode_t file_mode;
    int32_t number;  // 0: written
  };
  const Case cases[] = {
      {0777, 0644, err::kPermissionDenied},
      {0777, 0600, err::kPermissionDenied},
      {01777, 0644, err::kPermissionDenied},
      {0777, 0666, 0},
      {01777, 0666, 0},
  };
  ASSERT_EQ(chmod(dir_.c_str(), 0755), 0);
  Records records(12);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::oct << c.folder_mode << " " << c.file_mode);
    const std::string folder = PathOf("shared");
    fs::remove_all(folder);
    fs::create_directory(folder);
    ASSERT_EQ(chmod(folder.c_str(), c.folder_mode), 0);
    const std::string path = folder + "/theirs.bmp";
    WriteAll(path, std::string(300, 'o'));
    ASSERT_EQ(chmod(path.c_str(), c.file_mode), 0);
    const Tree before = Snapshot(folder);

    std::string why;
    const std::optional<int> status = RunAsNobody(
        [&] {
          return testing_support::ErrorOf([&] { Write("shared/theirs.bmp", records.spans); });
        },
        why);
    if (!status) GTEST_SKIP() << why;
    EXPECT_EQ(*status, c.number);
    if (c.number != 0) {
      EXPECT_EQ(Snapshot(folder), before);
    } else {
      EXPECT_EQ(ReadAll(path), records.Joined());
      EXPECT_EQ(ModeOf(path), c.file_mode);
    }
    struct stat info {};
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, 0u) << "the file stays its owner's";
  }
}

TEST_P(FileOutputWaysTest, WritableFileInAFolderTheCallerMayNotWriteIsWrittenInPlace) {
  ASSERT_EQ(chmod(dir_.c_str(), 0755), 0);
  fs::create_directory(PathOf("closed"));
  ASSERT_EQ(chmod(PathOf("closed").c_str(), 0755), 0);
  WriteAll(PathOf("closed/open.bmp"), std::string(500, 'o'));
  ASSERT_EQ(chmod(PathOf("closed/open.bmp").c_str(), 0666), 0);
  ASSERT_EQ(symlink("open.bmp", PathOf("closed/link.bmp").c_str()), 0);
  Records first(20);
  Records second(7);

  std::string why;
  const std::optional<int> status = RunAsNobody(
      [&] {
        const int32_t replaced =
            testing_support::ErrorOf([&] { Write("closed/open.bmp", first.spans); });
        if (replaced != 0) return replaced;
        const std::string now = ReadAll(PathOf("closed/open.bmp"));
        if (now != first.Joined()) return 1;
        const int32_t through_link =
            testing_support::ErrorOf([&] { Write("closed/link.bmp", second.spans); });
        if (through_link != 0) return through_link;
        return testing_support::ErrorOf([&] { Write("closed/new.bmp", first.spans); });
      },
      why);
  if (!status) GTEST_SKIP() << why;
  EXPECT_EQ(*status, err::kPermissionDenied) << "only the new file is refused";
  EXPECT_EQ(ReadAll(PathOf("closed/open.bmp")), second.Joined());
  EXPECT_EQ(ModeOf(PathOf("closed/open.bmp")), 0666u);
  EXPECT_EQ(Snapshot(PathOf("closed")).size(), 2u) << "the file and its link, nothing else";
}

// What an ordinary user makes and then replaces in a shared folder stays that user's, whole.
TEST_P(FileOutputWaysTest, AnOrdinaryUserMakesAndReplacesItsOwnFiles) {
  ASSERT_EQ(chmod(dir_.c_str(), 0755), 0);
  fs::create_directory(PathOf("shared"));
  ASSERT_EQ(chmod(PathOf("shared").c_str(), 01777), 0);
  Records first(300);
  Records second(5);
  std::string why;
  const std::optional<int> status = RunAsNobody(
      [&] {
        const int32_t made =
            testing_support::ErrorOf([&] { Write("shared/own.bmp", first.spans); });
        if (made != 0) return made;
        if (ReadAll(PathOf("shared/own.bmp")) != first.Joined()) return 1;
        return testing_support::ErrorOf([&] { Write("shared/own.bmp", second.spans); });
      },
      why);
  if (!status) GTEST_SKIP() << why;
  EXPECT_EQ(*status, 0);
  EXPECT_EQ(ReadAll(PathOf("shared/own.bmp")), second.Joined());
  struct stat info {};
  ASSERT_EQ(stat(PathOf("shared/own.bmp").c_str(), &info), 0);
  EXPECT_NE(info.st_uid, 0u);
  EXPECT_EQ(Snapshot(PathOf("shared")).size(), 1u) << "no temporary file left";
}

// A held folder takes file after file by name, from many threads at once, and keeps taking them
// where it was opened when its path is renamed meanwhile.
TEST_F(FileOutputTest, AHeldFolderTakesEveryFileWhereItWasOpened) {
  fs::create_directory(PathOf("out"));
  const OutputFolder folder(PathOf("out"));
  Records records(700);
  folder.WriteWholeFile("first.bmp", records.spans);
  fs::rename(PathOf("out"), PathOf("moved"));
  fs::create_directory(PathOf("out"));
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      for (int i = t; i < 200; i += 8) {
        const std::vector<std::byte> body = Pattern(100 + static_cast<std::size_t>(i), 7);
        folder.WriteWholeFile(std::to_string(i) + ".bmp", {std::span<const std::byte>(body)});
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(ReadAll(PathOf("moved/first.bmp")), records.Joined());
  for (int i = 0; i < 200; ++i) {
    ASSERT_EQ(ReadAll(PathOf("moved/" + std::to_string(i) + ".bmp")),
              AsText(Pattern(100 + static_cast<std::size_t>(i), 7)))
        << i;
  }
  EXPECT_EQ(Snapshot(PathOf("moved")).size(), 201u) << "nothing but the files";
  EXPECT_TRUE(fs::is_empty(PathOf("out")));
  // A name may be a path below the folder; an empty one names no file.
  fs::create_directory(PathOf("moved/below"));
  folder.WriteWholeFile("below/deep.bmp", records.spans);
  EXPECT_EQ(ReadAll(PathOf("moved/below/deep.bmp")), records.Joined());
  EXPECT_EQ(testing_support::ErrorOf([&] { folder.WriteWholeFile("", records.spans); }),
            err::kPathFileAccessError);
}

TEST_F(FileOutputTest, AFolderThatCannotBeHeldRaisesAsTheSaveDoes) {
  WriteAll(PathOf("file"), "x");
  const struct {
    std::string path;
    int32_t number;
  } cases[] = {
      {PathOf("missing"), err::kPathNotFound},
      {PathOf("missing/deeper"), err::kPathNotFound},
      {PathOf("file"), err::kPathNotFound},
      {PathOf("file/below"), err::kPathNotFound},
      {std::string(PathOf("a") + '\0' + "b"), err::kPathFileAccessError},
      {std::string(PATH_MAX, 'a'), err::kPathFileAccessError},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(testing_support::ErrorOf([&] { OutputFolder{c.path}; }), c.number) << c.path;
  }
  // The empty path is the working folder (the test's own).
  Records records(3);
  OutputFolder("").WriteWholeFile("here.bmp", records.spans);
  EXPECT_EQ(ReadAll(PathOf("here.bmp")), records.Joined());
}

}  // namespace
}  // namespace stripemark::platform
