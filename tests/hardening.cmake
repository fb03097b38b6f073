# Speed and robustness: the switch benchmark (bench/, run by `make bench`) and the
# fault, crash and bad-input tests.
add_subdirectory(${PROJECT_SOURCE_DIR}/bench ${CMAKE_BINARY_DIR}/bench)

# The tests of the real DSWSTRT, started as a process.
if(TARGET DSWSTRT)
  add_library(hardening_process STATIC hardening_process.cc)
  foreach(t hardening_kill_test hardening_environment_test)
    swd_test(${t} ${t}.cc LIBS hardening_process)
    target_compile_definitions(${t} PRIVATE DSWSTRT_PATH="$<TARGET_FILE:DSWSTRT>")
    add_dependencies(${t} DSWSTRT)
  endforeach()
endif()

if(TARGET starter_lib)
  swd_test(hardening_fault_test hardening_fault_test.cc LIBS starter_lib)
endif()

if(TARGET archiver)
  swd_test(hardening_pack_test hardening_pack_test.cc LIBS archiver)
endif()

if(TARGET starter_lib)
  swd_test(hardening_input_test hardening_input_test.cc LIBS starter_lib)
endif()

swd_test(hardening_ini_cache_test hardening_ini_cache_test.cc LIBS common)
