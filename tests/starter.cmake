# Whole-program tests of the starter: in-process runs on temporary drives, the
# real program without a terminal, and in tmux.
swd_test(starter_program_test starter_program_test.cc LIBS starter_lib testing)
swd_test(starter_screen_test starter_screen_test.cc LIBS starter_lib testing)

swd_test(starter_binary_test starter_binary_test.cc LIBS starter_lib testing)
target_compile_definitions(starter_binary_test PRIVATE DSWSTRT_PATH="$<TARGET_FILE:DSWSTRT>")
add_dependencies(starter_binary_test DSWSTRT)

swd_test(starter_terminal_test starter_terminal_test.cc LIBS starter_lib testing tmux_session)
target_include_directories(starter_terminal_test PRIVATE ${CMAKE_CURRENT_LIST_DIR})
target_compile_definitions(starter_terminal_test PRIVATE DSWSTRT_PATH="$<TARGET_FILE:DSWSTRT>")
add_dependencies(starter_terminal_test DSWSTRT)
