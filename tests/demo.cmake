# The demo drive: the tests that check the drive and run the programs on a fresh
# copy of it.
add_library(demo_support STATIC demo_support.cc)
target_compile_definitions(demo_support PUBLIC SWD_DEMO_DIR="${PROJECT_SOURCE_DIR}/demo")
target_include_directories(demo_support PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(demo_support PUBLIC testing PkgConfig::LIBZIP)

swd_test(demo_drive_test demo_drive_test.cc LIBS demo_support)
add_dependencies(demo_drive_test make_group)

swd_test(demo_programs_test demo_programs_test.cc LIBS demo_support)
add_dependencies(demo_programs_test DSWSTRT backout pkzip pkunzip)

swd_test(demo_terminal_test demo_terminal_test.cc LIBS demo_support tmux_session)
add_dependencies(demo_terminal_test DSWSTRT pkzip pkunzip)
