# The ncurses terminal: the tmux harness that the terminal tests of every program
# use, and a small forms program run in tmux.
add_executable(forms_demo ${CMAKE_CURRENT_LIST_DIR}/forms_demo.cc)
target_link_libraries(forms_demo PRIVATE forms)

# The tmux harness: link `tmux_session` and include "tmux_session.h".
add_library(tmux_session STATIC ${CMAKE_CURRENT_LIST_DIR}/tmux_session.cc)
target_include_directories(tmux_session PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(tmux_session PUBLIC testing)

swd_test(forms_terminal_test ${CMAKE_CURRENT_LIST_DIR}/forms_terminal_test.cc LIBS testing tmux_session)
target_compile_definitions(forms_terminal_test PRIVATE FORMS_DEMO="$<TARGET_FILE:forms_demo>")
add_dependencies(forms_terminal_test forms_demo)
