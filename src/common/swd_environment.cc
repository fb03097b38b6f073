/*
 * Reads the six variables into one structure and settles what an empty value means for the data
 * directory and the password constants.
 */
#include "common/swd_environment.h"

#include "common/password_form.h"

namespace common {

namespace {

Variable read(const dos::Environment& env, std::string_view name) {
  return {name, env.get(name).value_or(std::string())};
}

}  // namespace

SwdEnvironment read_swd_environment(const dos::Environment& env) {
  // Filled by position, so the order here must follow the fields of SwdEnvironment.
  return {read(env, "SWDWINPATH"), read(env, "SWDPATH"),    read(env, "SWDDATAPATH"),
          read(env, "SWDUSER"),    read(env, "SWDPWDBASE"), read(env, "SWDPWDBIAS")};
}

std::string named_data_dir(const SwdEnvironment& vars) {
  return vars.data_path.value.empty() ? vars.swd_path.value : vars.data_path.value;
}

std::optional<int> password_constant(const Variable& variable, int fallback) {
  // Only a truly empty value takes the fallback; one of blanks alone goes to the parser.
  if (variable.value.empty()) return fallback;
  return parse_password_constant(variable.value);
}

}  // namespace common
