# The configuration switch: the switch itself, its archives, the starter's copy,
# the group file titles and the reboot hand-over.
list(APPEND STARTER_SOURCES
  switch.cc
  archive.cc
  copy_files.cc
  group_file.cc
  reboot.cc
  journal.cc
  staged_save.cc
  stored_names.cc
)
list(APPEND STARTER_TESTS
  switch_test.cc
  group_file_test.cc
  copy_files_test.cc
  archive_test.cc
  stored_names_test.cc
)
# The archive check reads the archives with libzip; starter_lib is made after
# this list is read.
cmake_language(DEFER CALL target_link_libraries starter_lib PUBLIC PkgConfig::LIBZIP)
