# Whole-program tests of the back-out utility, in-process on a temporary drive,
# and its terminal test: the real binary in tmux.
swd_test(backout_program_test ${CMAKE_CURRENT_LIST_DIR}/backout_program_test.cc
         LIBS backout_test_support)
