# Speed and robustness: the switch benchmark (bench/, run by `make bench`) and the
# fault, crash and bad-input tests.
add_subdirectory(${PROJECT_SOURCE_DIR}/bench ${CMAKE_BINARY_DIR}/bench)

if(TARGET DSWSTRT)
  swd_test(hardening_kill_test hardening_kill_test.cc)
  target_compile_definitions(hardening_kill_test PRIVATE DSWSTRT_PATH="$<TARGET_FILE:DSWSTRT>")
  add_dependencies(hardening_kill_test DSWSTRT)
endif()

if(TARGET starter_lib)
  swd_test(hardening_fault_test hardening_fault_test.cc LIBS starter_lib)
endif()

if(TARGET archiver)
  swd_test(hardening_pack_test hardening_pack_test.cc LIBS archiver)
endif()
