# Whole-program tests of the back-out utility, in-process on a temporary drive,
# and its terminal test: the real binary in tmux.
swd_test(backout_program_test ${CMAKE_CURRENT_LIST_DIR}/backout_program_test.cc
         LIBS backout_lib testing GTest::gmock)

swd_test(backout_terminal_test ${CMAKE_CURRENT_LIST_DIR}/backout_terminal_test.cc
         LIBS backout_lib testing GTest::gmock tmux_session)
target_compile_definitions(backout_terminal_test PRIVATE BACKOUT_BINARY="$<TARGET_FILE:backout>")
add_dependencies(backout_terminal_test backout)
