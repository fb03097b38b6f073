# Whole-program tests of the configuration switch: in-process runs on temporary
# drives, with recorded command lines or the real PKZIP.EXE and PKUNZIP.EXE.
swd_test(switch_program_test ${CMAKE_CURRENT_LIST_DIR}/switch_program_test.cc LIBS starter_lib testing PkgConfig::LIBZIP)
target_compile_definitions(switch_program_test PRIVATE
  REBOOT_COM_FIXTURE="${CMAKE_CURRENT_LIST_DIR}/fixtures/REBOOT.COM")

swd_test(switch_archive_test ${CMAKE_CURRENT_LIST_DIR}/switch_archive_test.cc LIBS starter_lib testing)
add_dependencies(switch_archive_test pkzip pkunzip)

swd_test(switch_terminal_test ${CMAKE_CURRENT_LIST_DIR}/switch_terminal_test.cc LIBS starter_lib testing tmux_session)
target_include_directories(switch_terminal_test PRIVATE ${CMAKE_CURRENT_LIST_DIR})
target_compile_definitions(switch_terminal_test PRIVATE DSWSTRT_PATH="$<TARGET_FILE:DSWSTRT>"
  REBOOT_COM_FIXTURE="${CMAKE_CURRENT_LIST_DIR}/fixtures/REBOOT.COM")
add_dependencies(switch_terminal_test DSWSTRT)

swd_test(switch_safety_test ${CMAKE_CURRENT_LIST_DIR}/switch_safety_test.cc LIBS starter_lib testing)
target_compile_definitions(switch_safety_test PRIVATE
  REBOOT_COM_FIXTURE="${CMAKE_CURRENT_LIST_DIR}/fixtures/REBOOT.COM")

swd_test(switch_links_test ${CMAKE_CURRENT_LIST_DIR}/switch_links_test.cc LIBS starter_lib testing PkgConfig::LIBZIP)

swd_test(switch_listing_test ${CMAKE_CURRENT_LIST_DIR}/switch_listing_test.cc LIBS starter_lib testing)

swd_test(switch_shared_copies_test ${CMAKE_CURRENT_LIST_DIR}/switch_shared_copies_test.cc LIBS starter_lib testing)

swd_test(switch_data_dir_test ${CMAKE_CURRENT_LIST_DIR}/switch_data_dir_test.cc LIBS starter_lib testing)
add_dependencies(switch_data_dir_test pkzip pkunzip)
