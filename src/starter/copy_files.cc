#include "starter/copy_files.h"

#include <string>

#include "common/catalog.h"
#include "common/copy.h"
#include "common/ktomod1.h"
#include "dos/cp850.h"
#include "starter/ktomain.h"

namespace starter {

namespace {

constexpr std::string_view kProgmanSuffix = common::catalog::kProgmanFile;

// A file line of the status display: the heading, line feed and carriage
// return, then the path upper-cased; redrawn at once.
void show_file_line(Starter& s, std::string_view label, std::string_view heading, std::string_view path) {
  common::ignore_errors([&] {
    forms::Label& line = s.ktomain->label(label);
    line.set_caption(std::string(heading) + "\n\r" + dos::upper(path));
    line.refresh();
  });
}

enum class Put { Copy, Move, Stage, StageToPack, StageBeforeRestore };

// Shows both paths, then moves or links the file when asked and it can, or
// copies it; `replaced` holds the files a following restore replaces.
int put_file(Starter& s, std::string_view source, std::string_view destination, Put how,
             const ReplacedFiles* replaced = nullptr) {
  // The whole routine runs with errors ignored: an unexpected error is the
  // status of the copy like any reported one.
  show_file_line(s, "Label4", "Source file: ", source);
  show_file_line(s, "Label5", "Destination file: ", destination);
  const common::CopyKind kind = drops_group_lines(s.state.strip_groups, source)
                                    ? common::CopyKind::DropGroupLines
                                    : common::CopyKind::Binary;
  const bool binary = kind == common::CopyKind::Binary;
  if (how == Put::Move && binary && common::move_file(s.rt, source, destination)) return 0;
  if (how == Put::StageToPack && binary && common::link_file(s.rt, source, destination)) return 0;
  if (how == Put::StageBeforeRestore && binary &&
      common::link_file(s.rt, source, destination,
                        [&](const struct stat& st) { return st.st_nlink == 1 && replaced->contains(st); }))
    return 0;
  // Only the staging folder takes copies written under their own name.
  const bool staged = how != Put::Copy && how != Put::Move;
  const common::CopyTarget target = staged ? common::CopyTarget::Fresh : common::CopyTarget::Replace;
  int status = 0;
  const int error =
      common::ignore_errors([&] { status = common::copy_file(s.rt, source, destination, kind, target); });
  return error != 0 ? error : status;
}

}  // namespace

bool drops_group_lines(bool strip_groups, std::string_view source) {
  return strip_groups && source.size() >= kProgmanSuffix.size() &&
         dos::lower(source.substr(source.size() - kProgmanSuffix.size())) == kProgmanSuffix;
}

int ktomod1_copy_files(Starter& s, std::string_view source, std::string_view destination) {
  return put_file(s, source, destination, Put::Copy);
}

int ktomod1_move_files(Starter& s, std::string_view source, std::string_view destination) {
  return put_file(s, source, destination, Put::Move);
}

int ktomod1_stage_files(Starter& s, std::string_view source, std::string_view destination) {
  return put_file(s, source, destination, Put::Stage);
}

int ktomod1_stage_to_pack(Starter& s, std::string_view source, std::string_view destination) {
  return put_file(s, source, destination, Put::StageToPack);
}

int ktomod1_stage_before_restore(Starter& s, std::string_view source, std::string_view destination,
                                 const ReplacedFiles& replaced) {
  return put_file(s, source, destination, Put::StageBeforeRestore, &replaced);
}

}  // namespace starter
