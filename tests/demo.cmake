# The demo drive: the generator of its group files, and the tests that check the
# drive and run the programs on a fresh copy of it.
add_executable(make_group ${PROJECT_SOURCE_DIR}/demo/tools/make_group.cc)
target_link_libraries(make_group PRIVATE dos)

add_library(demo_support STATIC demo_support.cc)
target_compile_definitions(demo_support PUBLIC SWD_DEMO_DIR="${PROJECT_SOURCE_DIR}/demo")
target_include_directories(demo_support PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(demo_support PUBLIC PkgConfig::LIBZIP)

swd_test(demo_drive_test demo_drive_test.cc LIBS demo_support)
add_dependencies(demo_drive_test make_group)

# The programs on the demo drive, once they are built.
if(TARGET DSWSTRT AND TARGET backout)
  swd_test(demo_programs_test demo_programs_test.cc LIBS demo_support)
  add_dependencies(demo_programs_test DSWSTRT backout pkzip pkunzip)
endif()
# tmux_session is defined by terminal.cmake, which is read after this list.
if(TARGET DSWSTRT AND EXISTS ${CMAKE_CURRENT_LIST_DIR}/tmux_session.cc)
  swd_test(demo_terminal_test demo_terminal_test.cc LIBS demo_support tmux_session)
  add_dependencies(demo_terminal_test DSWSTRT pkzip pkunzip)
endif()
