/*
 * Looks for both archivers and words a message for each one not found, naming the place that was
 * searched.
 */
#include "setup/archivers.h"

#include <filesystem>
#include <system_error>

#include "common/catalog.h"
#include "common/text.h"
#include "dos/process.h"

namespace setup {
namespace {

namespace cat = common::catalog;

// Looks at the host folder directly, not through the DOS drives; with the error code passed, a
// failed lookup counts as missing instead of throwing.
bool beside_programs(const char* program) {
  std::error_code error;
  return std::filesystem::is_regular_file(dos::executable_dir() / program, error);
}

}  // namespace

std::vector<std::string> missing_archivers(Context& ctx, ConfigStore& store) {
  const std::string pkzip_path = store.text(cat::kPkzipPath);
  std::vector<std::string> missing;
  for (const char* program : {"PKZIP.EXE", "PKUNZIP.EXE"}) {
    if (common::is_blank(pkzip_path) ? beside_programs(program) : ctx.rt.fs.file_exists(pkzip_path + program))
      continue;
    missing.push_back(std::string(program) +
                      (common::is_blank(pkzip_path)
                           ? " is not beside the programs and " + std::string(cat::kPkzipPath) + " is empty"
                           : " is not in " + std::string(cat::kPkzipPath) + " (" + pkzip_path + ")"));
  }
  return missing;
}

}  // namespace setup
