# Speed and robustness: the switch benchmark (bench/, run by `make bench`) and the
# fault, crash and bad-input tests.
add_subdirectory(${PROJECT_SOURCE_DIR}/bench ${CMAKE_BINARY_DIR}/bench)

# The tests of the real programs, started as processes on temporary drives.
if(TARGET DSWSTRT AND TARGET pkzip AND TARGET pkunzip AND TARGET swdsetup AND TARGET backout)
  add_library(hardening_process STATIC hardening_process.cc hardening_drive.cc)
  target_link_libraries(hardening_process PUBLIC PkgConfig::LIBZIP)
  target_compile_definitions(hardening_process PUBLIC DSWSTRT_PATH="$<TARGET_FILE:DSWSTRT>"
    PKZIP_PATH="$<TARGET_FILE:pkzip>" SWDSETUP_PATH="$<TARGET_FILE:swdsetup>" BACKOUT_PATH="$<TARGET_FILE:backout>")
  foreach(t hardening_kill_test hardening_environment_test hardening_restore_test hardening_lock_test
            hardening_status_test modes_test round_trip_test)
    swd_test(${t} ${t}.cc LIBS hardening_process)
    add_dependencies(${t} DSWSTRT pkzip pkunzip swdsetup backout)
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
