# Speed and robustness: the switch benchmark (bench/, run by `make bench`) and the
# fault, crash and bad-input tests.
add_subdirectory(${PROJECT_SOURCE_DIR}/bench ${CMAKE_BINARY_DIR}/bench)
