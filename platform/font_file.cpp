#include "platform/font_file.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <fontconfig/fontconfig.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string_view>
#include <vector>

namespace stripemark::platform {
namespace {

static_assert(kRegularWeight == FC_WEIGHT_REGULAR, "fontconfig's weight of a regular face");
static_assert(FC_MAJOR == 2, "fontconfig 2 is libfontconfig.so.1");

// The calls made into fontconfig, taken from the library when it is first needed.
// clang-format off
#define STRIPEMARK_FONTCONFIG_CALLS(X) \
  X(FcInit) \
  X(FcNameParse) \
  X(FcPatternAddBool) \
  X(FcPatternGetString) \
  X(FcPatternGetInteger) \
  X(FcPatternGetBool) \
  X(FcPatternDestroy) \
  X(FcConfigSubstitute) \
  X(FcDefaultSubstitute) \
  X(FcFontMatch) \
  X(FcStrCopy) \
  X(FcStrFree) \
  X(FcStrCmpIgnoreCase) \
  X(FcConfigGetConfigFiles) \
  X(FcConfigGetConfigDirs) \
  X(FcConfigGetFontDirs) \
  X(FcConfigGetCacheDirs) \
  X(FcStrListNext) \
  X(FcStrListDone)
// clang-format on

struct Fontconfig {
#define STRIPEMARK_DECLARE(name) decltype(&::name) name = nullptr;
  STRIPEMARK_FONTCONFIG_CALLS(STRIPEMARK_DECLARE)
#undef STRIPEMARK_DECLARE
};

// fontconfig, loaded and started once; nullptr when it cannot be.
const Fontconfig* Fc() {
  static const Fontconfig* const loaded = []() -> const Fontconfig* {
    if (!LoadSystemLibrary("libfontconfig.so.1")) return nullptr;
    auto* fc = new Fontconfig;  // kept for the life of the process
    bool all = true;
#define STRIPEMARK_TAKE(name)                                           \
  fc->name = reinterpret_cast<decltype(&::name)>(ProcessSymbol(#name)); \
  all = all && fc->name != nullptr;
    STRIPEMARK_FONTCONFIG_CALLS(STRIPEMARK_TAKE)
#undef STRIPEMARK_TAKE
    if (!all || !fc->FcInit()) {
      delete fc;
      return nullptr;
    }
    return fc;
  }();
  return loaded;
}

// The families that fontconfig's configuration maps to whatever the system has.
bool IsGeneric(const Fontconfig& fc, const FcChar8* family) {
  static const char* const kGeneric[] = {"sans-serif", "sans",    "serif",     "monospace", "mono",
                                         "cursive",    "fantasy", "system-ui", "emoji",     "math"};
  for (const char* generic : kGeneric) {
    if (fc.FcStrCmpIgnoreCase(family, reinterpret_cast<const FcChar8*>(generic)) == 0) return true;
  }
  return false;
}

// Whether two family names are the same the way fontconfig compares them: case and blanks aside.
bool SameFamily(const FcChar8* a, const FcChar8* b) {
  const auto fold = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; };
  for (;;) {
    while (*a == ' ') ++a;
    while (*b == ' ') ++b;
    if (fold(*a) != fold(*b)) return false;
    if (*a == 0) return true;
    ++a, ++b;
  }
}

// Whether one of the match's families is the one asked for.
bool HasFamily(const Fontconfig& fc, FcPattern* match, const FcChar8* family) {
  FcChar8* found = nullptr;
  for (int i = 0; fc.FcPatternGetString(match, FC_FAMILY, i, &found) == FcResultMatch; ++i) {
    if (SameFamily(found, family)) return true;
  }
  return false;
}

// ---- The cache of faces found ----

constexpr std::string_view kCacheHeader = "stripemark fonts 1";

// The environment fontconfig reads: where its configuration and the user's folders are, and the
// languages it matches for.
constexpr const char* kFontconfigEnvironment[] = {"FONTCONFIG_FILE",
                                                  "FONTCONFIG_PATH",
                                                  "FONTCONFIG_SYSROOT",
                                                  "HOME",
                                                  "XDG_CONFIG_HOME",
                                                  "XDG_DATA_HOME",
                                                  "FC_LANG",
                                                  "LC_ALL",
                                                  "LC_CTYPE",
                                                  "LANG"};

// What a file or folder was when looked at: its modification time and size, or absent.
struct Stamp {
  int64_t seconds = -1;  // -1: absent
  int64_t nanoseconds = 0;
  int64_t size = 0;
  bool operator==(const Stamp&) const = default;
};

Stamp StampOf(const std::string& path) {
  struct stat status;
  if (::stat(path.c_str(), &status) != 0) return {};
  return {static_cast<int64_t>(status.st_mtim.tv_sec), static_cast<int64_t>(status.st_mtim.tv_nsec),
          static_cast<int64_t>(status.st_size)};
}

struct CachedFace {
  std::string name;
  Family family = Family::kAny;
  FontFile file;
  Stamp stamp;  // of the font file
};

// The cache's content: the environment and the stamps of fontconfig's files and folders, which
// must all be as they are now, and the faces found then.
struct Cache {
  std::vector<std::string> environment;  // "NAME=value", or "NAME" when unset
  std::vector<std::pair<std::string, Stamp>> stamps;
  std::vector<CachedFace> faces;
};

std::vector<std::string> Environment() {
  std::vector<std::string> lines;
  for (const char* name : kFontconfigEnvironment) {
    const char* value = std::getenv(name);
    lines.push_back(value == nullptr ? std::string(name) : std::string(name) + '=' + value);
  }
  return lines;
}

// A line of text fits in the cache when it holds no line break nor tab.
bool Fits(std::string_view text) {
  return text.find_first_of("\n\t") == std::string_view::npos;
}

std::string Written(const Cache& cache) {
  std::string text(kCacheHeader);
  text += '\n';
  const auto stamp_text = [](const Stamp& stamp) {
    return std::to_string(stamp.seconds) + ' ' + std::to_string(stamp.nanoseconds) + ' ' +
           std::to_string(stamp.size);
  };
  for (const std::string& line : cache.environment) text += "env\t" + line + '\n';
  for (const auto& [path, stamp] : cache.stamps) {
    text += "stamp\t" + stamp_text(stamp) + '\t' + path + '\n';
  }
  for (const CachedFace& face : cache.faces) {
    text += "face\t" + std::to_string(face.family == Family::kAsked) + ' ' +
            std::to_string(face.file.index) + ' ' + std::to_string(face.file.weight) + ' ' +
            std::to_string(face.file.embolden) + ' ' + stamp_text(face.stamp) + '\t' + face.name +
            '\t' + face.file.path + '\n';
  }
  text += "end\n";
  return text;
}

// The numbers of a field, separated by single spaces; false unless there are exactly `count`.
bool ParseNumbers(std::string_view field, int64_t* numbers, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    const size_t end = std::min(field.find(' '), field.size());
    const std::string part(field.substr(0, end));
    if (part.empty()) return false;
    char* stop = nullptr;
    errno = 0;
    numbers[i] = std::strtoll(part.c_str(), &stop, 10);
    if (errno != 0 || *stop != 0) return false;
    field.remove_prefix(end == field.size() ? end : end + 1);
    if ((i + 1 < count) == field.empty()) return false;
  }
  return true;
}

// The fields of a line split at tabs.
std::vector<std::string_view> Fields(std::string_view line) {
  std::vector<std::string_view> fields;
  for (;;) {
    const size_t tab = line.find('\t');
    fields.push_back(line.substr(0, tab));
    if (tab == std::string_view::npos) return fields;
    line.remove_prefix(tab + 1);
  }
}

// The cache read back, or none when the text is not one whole cache file.
std::optional<Cache> Parsed(std::string_view text) {
  Cache cache;
  bool header = false;
  while (!text.empty()) {
    const size_t newline = text.find('\n');
    if (newline == std::string_view::npos) return std::nullopt;  // cut short
    const std::string_view line = text.substr(0, newline);
    text.remove_prefix(newline + 1);
    if (!header) {
      if (line != kCacheHeader) return std::nullopt;
      header = true;
      continue;
    }
    if (line == "end") return text.empty() ? std::optional<Cache>(std::move(cache)) : std::nullopt;
    const std::vector<std::string_view> fields = Fields(line);
    int64_t numbers[7];
    if (fields[0] == "env" && fields.size() == 2) {
      cache.environment.emplace_back(fields[1]);
    } else if (fields[0] == "stamp" && fields.size() == 3 && ParseNumbers(fields[1], numbers, 3)) {
      cache.stamps.emplace_back(std::string(fields[2]), Stamp{numbers[0], numbers[1], numbers[2]});
    } else if (fields[0] == "face" && fields.size() == 4 && ParseNumbers(fields[1], numbers, 7) &&
               !fields[3].empty()) {
      CachedFace face;
      face.family = numbers[0] != 0 ? Family::kAsked : Family::kAny;
      face.file.index = static_cast<int>(numbers[1]);
      face.file.weight = static_cast<int>(numbers[2]);
      face.file.embolden = numbers[3] != 0;
      face.stamp = {numbers[4], numbers[5], numbers[6]};
      face.name = fields[2];
      face.file.path = fields[3];
      cache.faces.push_back(std::move(face));
    } else {
      return std::nullopt;
    }
  }
  return std::nullopt;
}

// The cache file's content, if it can be read (and is of a sensible size).
std::optional<std::string> ReadFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string text;
  char buffer[8192];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0 || text.size() > (size_t{1} << 20)) {
      ::close(fd);
      if (got < 0 || text.size() > (size_t{1} << 20)) return std::nullopt;
      return text;
    }
    text.append(buffer, static_cast<size_t>(got));
  }
}

// Makes the folders down to the one holding `path`, for the user alone.
void MakeFoldersFor(const std::string& path) {
  for (size_t slash = path.find('/', 1); slash != std::string::npos;
       slash = path.find('/', slash + 1)) {
    ::mkdir(path.substr(0, slash).c_str(), 0700);
  }
}

// Writes the whole file under a temporary name beside it and renames it over the old one, so that
// a reader sees the old file or the new, never a part. Any failure leaves things as they were.
void WriteWhole(const std::string& path, const std::string& text) {
  MakeFoldersFor(path);
  std::string temporary = path + ".XXXXXX";
  const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) return;
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t wrote = ::write(fd, text.data() + done, text.size() - done);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) break;
    done += static_cast<size_t>(wrote);
  }
  const bool closed = ::close(fd) == 0;
  if (done != text.size() || !closed || ::rename(temporary.c_str(), path.c_str()) != 0) {
    ::unlink(temporary.c_str());
  }
}

// The files and folders fontconfig's answers rest on, as they are now: the configuration it has
// loaded and the folders it came from, the user's configuration files it would load were they
// there, the font folders and its caches' folders.
std::vector<std::pair<std::string, Stamp>> FontconfigStamps(const Fontconfig& fc) {
  std::vector<std::string> paths;
  for (auto list : {fc.FcConfigGetConfigFiles(nullptr), fc.FcConfigGetConfigDirs(nullptr),
                    fc.FcConfigGetFontDirs(nullptr), fc.FcConfigGetCacheDirs(nullptr)}) {
    if (list == nullptr) continue;
    while (FcChar8* path = fc.FcStrListNext(list))
      paths.emplace_back(reinterpret_cast<char*>(path));
    fc.FcStrListDone(list);
  }
  const char* home = std::getenv("HOME");
  const char* config_home = std::getenv("XDG_CONFIG_HOME");
  std::string config;
  if (config_home != nullptr && config_home[0] == '/') {
    config = config_home;
  } else if (home != nullptr && home[0] == '/') {
    config = std::string(home) + "/.config";
  }
  if (!config.empty()) {
    paths.push_back(config + "/fontconfig/fonts.conf");
    paths.push_back(config + "/fontconfig/conf.d");
  }
  if (home != nullptr && home[0] == '/') {
    paths.push_back(std::string(home) + "/.fonts.conf");
    paths.push_back(std::string(home) + "/.fonts.conf.d");
  }
  std::vector<std::pair<std::string, Stamp>> stamps;
  for (std::string& path : paths) {
    if (!Fits(path)) continue;
    const Stamp stamp = StampOf(path);
    stamps.emplace_back(std::move(path), stamp);
  }
  return stamps;
}

// Whether the cache still holds: the same environment, every stamp as it was.
bool Fresh(const Cache& cache) {
  if (cache.environment != Environment()) return false;
  for (const auto& [path, stamp] : cache.stamps) {
    if (StampOf(path) != stamp) return false;
  }
  return true;
}

}  // namespace

std::optional<FontFile> FindFontFile(const char* name, Family family) {
  const Fontconfig* fc = Fc();
  if (fc == nullptr) return std::nullopt;
  FcPattern* pattern = fc->FcNameParse(reinterpret_cast<const FcChar8*>(name));
  if (pattern == nullptr) return std::nullopt;
  // The family asked for, copied before the configuration adds its fallbacks.
  FcChar8* asked = nullptr;
  if (family == Family::kAsked &&
      fc->FcPatternGetString(pattern, FC_FAMILY, 0, &asked) == FcResultMatch &&
      !IsGeneric(*fc, asked)) {
    asked = fc->FcStrCopy(asked);
  } else {
    asked = nullptr;
  }
  fc->FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
  fc->FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  fc->FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = fc->FcFontMatch(nullptr, pattern, &result);
  fc->FcPatternDestroy(pattern);
  std::optional<FontFile> found;
  FcChar8* path = nullptr;
  if (match != nullptr && (asked == nullptr || HasFamily(*fc, match, asked)) &&
      fc->FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path != nullptr) {
    found.emplace();
    found->path = reinterpret_cast<const char*>(path);
    fc->FcPatternGetInteger(match, FC_INDEX, 0, &found->index);
    fc->FcPatternGetInteger(match, FC_WEIGHT, 0, &found->weight);
    FcBool embolden = FcFalse;
    fc->FcPatternGetBool(match, FC_EMBOLDEN, 0, &embolden);
    found->embolden = embolden == FcTrue;
  }
  if (match != nullptr) fc->FcPatternDestroy(match);
  if (asked != nullptr) fc->FcStrFree(asked);
  return found;
}

std::string FontCachePath() {
  const char* cache_home = std::getenv("XDG_CACHE_HOME");
  if (cache_home != nullptr && cache_home[0] == '/') {
    return std::string(cache_home) + "/stripemark/fonts";
  }
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] == '/') return std::string(home) + "/.cache/stripemark/fonts";
  return {};
}

std::optional<FontFile> FindFontFileRemembered(const char* name, Family family) {
  const std::string path = FontCachePath();
  if (path.empty() || !Fits(name)) return FindFontFile(name, family);
  std::optional<Cache> cache;
  if (const std::optional<std::string> text = ReadFile(path)) cache = Parsed(*text);
  if (cache.has_value() && !Fresh(*cache)) cache.reset();
  if (cache.has_value()) {
    for (const CachedFace& face : cache->faces) {
      if (face.name == name && face.family == family && StampOf(face.file.path) == face.stamp) {
        return face.file;
      }
    }
  }
  std::optional<FontFile> found = FindFontFile(name, family);
  const Fontconfig* fc = Fc();
  if (!found.has_value() || fc == nullptr || !Fits(found->path)) return found;
  // The faces still true, this one in place of what it was, under fresh stamps.
  Cache fresh;
  fresh.environment = Environment();
  for (const std::string& line : fresh.environment) {
    if (!Fits(line)) return found;
  }
  fresh.stamps = FontconfigStamps(*fc);
  if (cache.has_value()) {
    for (CachedFace& face : cache->faces) {
      if ((face.name != name || face.family != family) && StampOf(face.file.path) == face.stamp) {
        fresh.faces.push_back(std::move(face));
      }
    }
  }
  fresh.faces.push_back(
      {.name = name, .family = family, .file = *found, .stamp = StampOf(found->path)});
  WriteWhole(path, Written(fresh));
  return found;
}

bool LoadSystemLibrary(const char* soname) {
  return ::dlopen(soname, RTLD_NOW | RTLD_GLOBAL) != nullptr;
}

void* ProcessSymbol(const char* name) {
  return ::dlsym(RTLD_DEFAULT, name);
}

}  // namespace stripemark::platform
