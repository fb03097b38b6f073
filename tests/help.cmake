# --help and --version of the installed programs, and what `cmake --install` puts
# beside them: the man pages and the bash completion of swdsetup.
swd_test(help_test help_test.cc LIBS switch_drive demo_support)
add_dependencies(help_test DSWSTRT backout swdsetup pkzip pkunzip)

add_test(NAME help_install_test
         COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/install_test.sh ${CMAKE_BINARY_DIR})
set_tests_properties(help_install_test PROPERTIES TIMEOUT 120)
