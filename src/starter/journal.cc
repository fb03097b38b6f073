#include "starter/journal.h"

#include "common/catalog.h"
#include "common/ini.h"
#include "common/ktomod1.h"
#include "common/replacement.h"
#include "dos/error.h"

namespace starter {

namespace catalog = common::catalog;

namespace {

constexpr int kBadFileFormat = dos::kPathFileAccessError;  // a journal naming no known step

// A configuration number as the switch writes it: 0 to 99 in plain digits.
bool is_config_number(std::string_view text) {
  return !text.empty() && text.size() <= 2 && text.find_first_not_of("0123456789") == std::string_view::npos &&
         (text.size() == 1 || text[0] != '0');
}

std::string_view step_name(JournalRecord::Step step) {
  return step == JournalRecord::Step::Commit ? catalog::kJournalCommit : catalog::kJournalRestore;
}

}  // namespace

std::string journal_path(std::string_view data_path) {
  return std::string(data_path) + std::string(catalog::kJournalFile);
}

std::optional<std::string> standing_journal(const dos::FileSystem& fs, std::string_view data_path) {
  std::string path = journal_path(data_path);
  if (!fs.file_exists(path)) return std::nullopt;
  return path;
}

JournalRecord read_journal(common::Runtime& rt, std::string_view data_path) {
  const std::string path = journal_path(data_path);
  if (const int code = common::ini_unreadable_code(rt, path)) throw dos::Error(code);
  if (!rt.fs.file_exists(path)) return {};
  const auto value = [&](std::string_view key) {
    return common::ini_getini_str(rt, catalog::kJournalSection, key, path);
  };
  JournalRecord record;
  const std::string step = value(catalog::kJournalStep);
  if (step == catalog::kJournalCommit) {
    record.step = JournalRecord::Step::Commit;
  } else if (step == catalog::kJournalRestore) {
    record.step = JournalRecord::Step::Restore;
  } else {
    throw dos::Error(kBadFileFormat);
  }
  record.config = value(catalog::kJournalConfig);
  record.source = value(catalog::kJournalSource);
  record.packed = value(catalog::kJournalPacked) == "1";
  if (!is_config_number(record.config) || !(record.source.empty() || is_config_number(record.source)))
    throw dos::Error(kBadFileFormat);
  return record;
}

void write_journal(common::Runtime& rt, std::string_view data_path, const JournalRecord& record) {
  const std::string path = journal_path(data_path);
  // Written beside the journal under the settings files' temporary name.
  common::ReplacementFile temp(rt.fs, path.substr(0, path.size() - 3) + "new");
  {
    dos::LineWriter out(temp.create());
    out.write_line("[" + std::string(catalog::kJournalSection) + "]");
    out.write_line(std::string(catalog::kJournalStep) + "=" + std::string(step_name(record.step)));
    out.write_line(std::string(catalog::kJournalConfig) + "=" + record.config);
    out.write_line(std::string(catalog::kJournalSource) + "=" + record.source);
    out.write_line(std::string(catalog::kJournalPacked) + "=" + (record.packed ? "1" : "0"));
    out.flush();
  }
  temp.commit(path);
  rt.fs.flush_drives();
}

void clear_journal(common::Runtime& rt, std::string_view data_path) {
  const std::string path = journal_path(data_path);
  if (!rt.fs.file_exists(path)) return;
  rt.fs.flush_drives();
  rt.fs.remove_file(path);
}

}  // namespace starter
