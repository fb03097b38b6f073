// The commands of swdsetup, each given its arguments after the command word.
// Each returns an exit status (setup.h) and writes what it did or why it refused.
#pragma once

#include <string>
#include <vector>

#include "setup/setup.h"

namespace setup {

using Args = std::vector<std::string>;

int list_command(Context& ctx, const Args& args);
int new_command(Context& ctx, const Args& args);
int include_command(Context& ctx, const Args& args);
int set_command(Context& ctx, const Args& args);
int show_command(Context& ctx, const Args& args);
int describe_command(Context& ctx, const Args& args);
int password_command(Context& ctx, const Args& args);
int remove_command(Context& ctx, const Args& args);
int check_command(Context& ctx, const Args& args);

// A configuration number 0 to 99 from its decimal text, or nothing.
std::optional<int> config_number(const std::string& text);

// A refusal: the message on standard error, status 1.
int refuse(Context& ctx, const std::string& message);

}  // namespace setup
