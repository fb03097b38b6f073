/*
 * Compares the copies a configuration holds with the files now in place and prints each difference
 * as changed, new or missing, or only the counts. diff_command checks the arguments and hands over
 * to Differ, whose run first compares each held copy with its place, then lists what a save would
 * take now to find places that no copy covers. Settings and group files get detail lines where
 * their contents can be told apart; others get size and time. The exit status comes from the
 * counts kept by report, so a difference that bypasses it would not affect the status.
 */
#include "setup/diff.h"

#include <zip.h>

#include <ctime>
#include <fstream>
#include <iostream>
#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <unordered_map>
#include <sys/stat.h>

#include "archiver/zip_entries.h"
#include "common/catalog.h"
#include "common/ini.h"
#include "common/own_files.h"
#include "common/settings_lines.h"
#include "dos/cp850.h"
#include "setup/config_store.h"
#include "setup/group_items.h"
#include "starter/group_file.h"

namespace setup {
namespace {

namespace cat = common::catalog;

// A file's bytes and modification time.
struct Content {
  std::string bytes;
  std::time_t mtime = 0;
};

// A copy that N holds: its stored name, its place and, for a group file, the
// title its file list keeps.
struct Held {
  std::string stored;
  std::string place;
  std::string title;
};

// Without a backslash, find_last_of gives npos, and adding 1 wraps to 0, so the whole text is
// returned.
std::string name_part(const std::string& path) { return path.substr(path.find_last_of('\\') + 1); }

// The extension has to be passed in upper case, because only the path is folded.
bool has_extension(const std::string& path, std::string_view ext) {
  return dos::upper(path).ends_with(ext);
}

std::optional<Content> read_host(const std::filesystem::path& host) {
  struct stat st{};
  std::ifstream in(host, std::ios::binary);
  if (!in || ::stat(host.c_str(), &st) != 0) return std::nullopt;
  return Content{std::string(std::istreambuf_iterator<char>(in), {}), st.st_mtime};
}

// The entries of a configuration's archive, looked up by name as DOS compares names.
class Archive {
 public:
  // The first entry of each DOS name is the one a name finds.
  explicit Archive(const std::filesystem::path& host) : zip_(archiver::open_zip(host, ZIP_RDONLY)) {
    // Without an archive the index stays empty, so read finds no name and the null handle is never
    // used.
    if (!zip_) return;
    const std::vector<std::optional<std::string>> entries = archiver::entry_names(zip_.get());
    // The position i is what read_entry later opens by, so entries without a usable name are
    // skipped without renumbering the rest.
    for (std::size_t i = 0; i < entries.size(); ++i)
      if (entries[i]) index_.try_emplace(dos::upper(dos::from_utf8(*entries[i])), static_cast<zip_int64_t>(i));
  }

  std::optional<Content> read(const std::string& name) const {
    const auto found = index_.find(dos::upper(name));
    if (found == index_.end()) return std::nullopt;
    return read_entry(found->second);
  }

 private:
  std::optional<Content> read_entry(zip_int64_t index) const {
    zip_stat_t st;
    zip_file_t* file = zip_fopen_index(zip_.get(), index, 0);
    if (!file || zip_stat_index(zip_.get(), index, 0, &st) != 0) return std::nullopt;
    Content content{std::string(st.size, '\0'), st.mtime};
    const zip_int64_t got = zip_fread(file, content.bytes.data(), content.bytes.size());
    zip_fclose(file);
    // A short read or an error (-1) gives nothing, so a partly read copy is not compared as if it
    // were the whole file.
    if (got != static_cast<zip_int64_t>(st.size)) return std::nullopt;
    return content;
  }

  archiver::ZipPtr zip_;
  std::unordered_map<std::string, zip_int64_t> index_;  // upper-cased DOS name to entry
};

// The sections of a settings file in order, each with its key names in order,
// once each (the first line of a name is the one a lookup finds).
struct IniNames {
  std::vector<std::string> sections;
  std::map<std::string, std::vector<std::string>> keys;  // by upper-cased section
};

// A final newline adds no empty line, and a last line without one is kept: "a=1\r\nb=2" gives a=1
// and b=2.
std::vector<std::string> lines_of(const std::string& bytes) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < bytes.size()) {
    std::size_t end = bytes.find('\n', start);
    if (end == std::string::npos) end = bytes.size();
    std::string line = bytes.substr(start, end - start);
    if (line.ends_with('\r')) line.pop_back();
    lines.push_back(std::move(line));
    start = end + 1;
  }
  return lines;
}

IniNames ini_names(const std::vector<std::string>& lines) {
  IniNames names;
  std::set<std::string> seen;
  // Points at the key list of the section being read, and is null before the first section and
  // inside a repeated one, whose keys are therefore passed over. The pointer stays good as
  // sections are added, since a std::map does not move its elements.
  std::vector<std::string>* keys = nullptr;
  for (const std::string& line : lines) {
    if (line.starts_with('[') && line.find(']') != std::string::npos) {
      const std::string section = line.substr(1, line.find(']') - 1);
      const bool first = names.keys.find(dos::upper(section)) == names.keys.end();
      if (first) names.sections.push_back(section);
      keys = first ? &names.keys[dos::upper(section)] : nullptr;
    } else if (const std::size_t eq = line.find('='); keys && eq != std::string::npos) {
      const std::string key = line.substr(0, eq);
      // While keys is set, the last section pushed is the current one, so back() names the right
      // section. A newline cannot occur within a line, so the joined text cannot confuse one
      // section and key with another.
      if (seen.insert(dos::upper(names.sections.back()) + '\n' + dos::upper(key)).second) keys->push_back(key);
    }
  }
  return names;
}

// The key-by-key lines from the saved settings file to the one now.
std::vector<std::string> ini_changes(const std::string& file, const std::string& saved, const std::string& now) {
  // The first pass takes the old keys and finds those removed or altered; the second takes the new
  // keys and reports only those with no old value, so no key is listed by both. Keys that merely
  // change order yield no line, and an empty result makes compare fall back to size and time.
  const common::SettingsLines before(lines_of(saved)), after(lines_of(now));
  const IniNames old_names = ini_names(before.lines()), new_names = ini_names(after.lines());
  std::vector<std::string> changes;
  auto where = [&](const std::string& section) { return file + " [" + section + "] "; };
  for (const std::string& section : old_names.sections)
    for (const std::string& key : old_names.keys.at(dos::upper(section))) {
      const std::optional<std::string> was = before.value(section, key), is = after.value(section, key);
      if (!is)
        changes.push_back(where(section) + "removed " + key + '=' + was.value_or(""));
      else if (*is != was)
        changes.push_back(where(section) + key + ": " + was.value_or("") + " -> " + *is);
    }
  for (const std::string& section : new_names.sections)
    for (const std::string& key : new_names.keys.at(dos::upper(section)))
      if (!before.value(section, key))
        changes.push_back(where(section) + "added " + key + '=' + *after.value(section, key));
  return changes;
}

std::string local_time(std::time_t t) {
  std::tm tm{};
  localtime_r(&t, &tm);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &tm);
  return text;
}

std::string size_and_time(const std::string& file, const Content& saved, const Content& now) {
  return file + " size " + std::to_string(saved.bytes.size()) + " -> " + std::to_string(now.bytes.size()) +
         ", modified " + local_time(saved.mtime) + " -> " + local_time(now.mtime);
}

class Differ {
 public:
  Differ(Context& ctx, int n)
      : ctx_(ctx), store_(ctx), own_(ctx.rt.fs, ctx.paths.data_path), n_(n),
        archive_(ctx.rt.fs.host_path(store_.archive(n))) {}

  // Writes the differences (or only their counts) and gives the exit status.
  int run(bool stat_only) {
    stat_only_ = stat_only;
    const std::vector<Held> held = held_files();
    std::set<std::string> held_places;
    for (const Held& h : held) {
      // Unchanged files are recorded as well, since a place counts as new only if no copy holds
      // it.
      held_places.insert(dos::upper(h.place));
      compare(h);
    }
    for (const std::string& place : places_now())
      if (!held_places.count(dos::upper(place))) report("new", place, {});
    // Has to be worked out before the counts are printed: operator[] adds a zero entry for a kind
    // not yet seen, after which counts_ would no longer be empty.
    const int status = counts_.empty() ? kOk : kRefused;
    if (stat_only_)
      ctx_.out << "changed " << counts_["changed"] << ", new " << counts_["new"] << ", missing "
               << counts_["missing"] << '\n';
    return status;
  }

 private:
  std::vector<Held> held_files() {
    const std::string list = store_.file_list(n_);
    std::vector<Held> held;
    const std::vector<SavedFile> saved = store_.saved_files(n_);
    // The restore passes over an entry that would put one of the data
    // directory's own files back.
    for (std::size_t k = 0; k < saved.size(); ++k) {
      if (own_.contains_file(saved[k].from)) continue;
      // The title's key number is the position in the complete list plus one, which is why entries
      // are skipped inside the loop rather than filtered out beforehand.
      held.push_back({saved[k].name, saved[k].from,
                      common::ini_getini_str(ctx_.rt, cat::kCopyFilesSection, cat::g_key(static_cast<int>(k + 1)), list)});
    }
    return held;
  }

  // The files a save would take now, in the order it takes them: none of the
  // data directory's own.
  std::vector<std::string> places_now() {
    std::vector<std::string> places;
    std::set<std::string> seen;
    auto add = [&](const std::string& place) {
      // Places are compared in upper case, so a file matched by several patterns or by both lists
      // is taken once, in the spelling met first.
      if (!own_.contains_file(place) && seen.insert(dos::upper(place)).second) places.push_back(place);
    };
    for (const std::string& list : {store_.global_include_list(), store_.include_list(n_)}) {
      const std::vector<std::string> entries = store_.include_entries(list);
      for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry) {
        if (entry->empty()) continue;
        const std::string full = ctx_.rt.fs.full_path(*entry);
        const std::string dir = full.substr(0, full.rfind('\\') + 1);
        for (const std::string& name : ctx_.rt.fs.find_files(*entry)) add(dir + name);
      }
    }
    if (store_.saves_groups(n_))
      for (const std::string& group : store_.group_files())
        if (ctx_.rt.fs.file_exists(group)) add(group);
    return places;
  }

  void compare(const Held& h) {
    // A missing file is settled first, before any copy is read, so it is reported even when its
    // saved copy cannot be read.
    if (!ctx_.rt.fs.file_exists(h.place)) return report("missing", h.place, {});
    const std::optional<Content> now = read_host(ctx_.rt.fs.host_path(h.place));
    const std::optional<Content> saved = saved_copy(h.stored);
    if (!now || !saved) return report("changed", h.place, {"the saved copy " + h.stored + " cannot be read"});
    // Only the bytes decide; a file whose modification time alone differs is not reported.
    if (now->bytes == saved->bytes) return;
    const std::string file = name_part(h.place);
    std::vector<std::string> details;
    if (has_extension(h.place, ".INI")) details = ini_changes(file, saved->bytes, now->bytes);
    if (has_extension(h.place, ".GRP")) {
      // The saved title came through a settings value, so the present one is read under the same
      // value limit, or without one where the flavor sets none.
      const std::size_t limit = ctx_.rt.flavor.ini_value_limit.value_or(SIZE_MAX);
      const std::string title = starter::read_group_title(ctx_.rt.fs, h.place, limit);
      if (title != h.title) details.push_back(file + " title: " + h.title + " -> " + title);
      for (const std::string& line : item_changes(file, saved->bytes, now->bytes)) details.push_back(line);
    }
    // Makes sure a changed file has at least one detail line, also when its settings or items show
    // no difference.
    if (details.empty()) details.push_back(size_and_time(file, *saved, *now));
    report("changed", h.place, details);
  }

  // The items a group file lost and gained, where both versions can be read.
  static std::vector<std::string> item_changes(const std::string& file, std::string_view saved, std::string_view now) {
    const auto before = read_group_items(saved), after = read_group_items(now);
    std::vector<std::string> lines;
    // With one side unreadable there is nothing to compare, and listing all items of the other as
    // added or removed would mislead.
    if (!before || !after) return lines;
    // Asks only whether an equal item is present. An altered item thus shows up as one removed and
    // one added, while losing one of two equal items gives no line.
    const auto missing_from = [](const std::vector<GroupItem>& items, const GroupItem& item) {
      return std::find(items.begin(), items.end(), item) == items.end();
    };
    for (const GroupItem& item : *before)
      if (missing_from(*after, item)) lines.push_back(file + " removed item " + item.name + " (" + item.command + ")");
    for (const GroupItem& item : *after)
      if (missing_from(*before, item)) lines.push_back(file + " added item " + item.name + " (" + item.command + ")");
    return lines;
  }

  std::optional<Content> saved_copy(const std::string& stored) {
    const std::string plain = store_.config_dir(n_) + stored;
    // A plain file in the configuration directory takes precedence over the archive. If it exists
    // but cannot be read, the archive is not tried.
    if (ctx_.rt.fs.file_exists(plain)) return read_host(ctx_.rt.fs.host_path(plain));
    return archive_.read(stored);
  }

  void report(const std::string& kind, const std::string& place, const std::vector<std::string>& details) {
    // Counted before the early return, so the --stat form gives the same exit status as the full
    // listing.
    ++counts_[kind];
    if (stat_only_) return;
    ctx_.out << kind << ' ' << place << '\n';
    for (const std::string& line : details) ctx_.out << "  " << line << '\n';
  }

  Context& ctx_;
  ConfigStore store_;
  const common::OwnFiles own_;
  int n_;
  // Has to stay declared after store_, which supplies the archive's path during construction;
  // members are built in the order of declaration.
  Archive archive_;
  bool stat_only_ = false;
  // Holds a kind only once it has been reported, so an empty map means no differences.
  std::map<std::string, int> counts_;
};

}  // namespace

int diff_command(Context& ctx, const Args& args) {
  // Accepts a number alone or followed by --stat. Past this check, two arguments can only mean
  // --stat, which the last line relies on.
  if (args.empty() || args.size() > 2 || (args.size() == 2 && args[1] != "--stat")) return kUsage;
  const std::optional<int> n = config_number(args[0]);
  if (!n) return refuse(ctx, "\"" + args[0] + "\" is not a configuration number from 0 to 99");
  ConfigStore store(ctx);
  // Either sign is enough to go on: a nonzero active value or an existing file list. Only a
  // configuration with neither is refused.
  if (store.active(*n) == 0 && !ctx.rt.fs.file_exists(store.file_list(*n)))
    return refuse(ctx, "configuration " + args[0] + " was never set up");
  return Differ(ctx, *n).run(args.size() == 2);
}

}  // namespace setup
