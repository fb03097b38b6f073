# The ncurses terminal: its key decoding, the tmux harness that the terminal tests
# of every program use, and a small forms program run in tmux.
target_sources(forms PRIVATE ${PROJECT_SOURCE_DIR}/src/forms/terminal_keys.cc)
swd_test(forms_terminal_keys_test ${PROJECT_SOURCE_DIR}/src/forms/terminal_keys_test.cc LIBS forms)

add_executable(forms_demo ${CMAKE_CURRENT_LIST_DIR}/forms_demo.cc)
target_link_libraries(forms_demo PRIVATE forms)
