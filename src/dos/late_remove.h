// Removes folders of files on a background thread, for a program that has moved
// a folder of thousands of files it no longer needs out of the way and need not
// wait while they are deleted. Only the entries of the folder itself are
// removed: its files and links (never what a link leads to) but no folder in
// it; then the folder, when that left it empty. What cannot be removed stays.
// Every folder handed over is dealt with before the program's static objects
// are destroyed at its normal end; on any other end what is left stays.
#pragma once

#include <filesystem>

namespace dos {

// Removes the host folder `folder` and its files soon, on a background thread.
void remove_folder_later(const std::filesystem::path& folder);

// Waits until every folder handed over is removed or given up.
void wait_for_removals();
// Waits until `folder`, where it was handed over, is removed or given up.
void wait_for_removal(const std::filesystem::path& folder);

}  // namespace dos
