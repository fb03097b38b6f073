# Robustness: the real programs cut off, run twice at once, given bad environment
# values and damaged archives, and their exit status; disk full and a failed pack
# in-process; the settings cache against outside changes.

# The drive of the tests of the real programs, which run them as child processes.
add_library(switch_drive STATIC switch_drive.cc)
target_link_libraries(switch_drive PUBLIC testing PkgConfig::LIBZIP)
target_compile_definitions(switch_drive PUBLIC DSWSTRT_PATH="$<TARGET_FILE:DSWSTRT>"
  PKZIP_PATH="$<TARGET_FILE:pkzip>" SWDSETUP_PATH="$<TARGET_FILE:swdsetup>" BACKOUT_PATH="$<TARGET_FILE:backout>")
foreach(t cut_switch_test environment_program_test restore_check_test run_lock_program_test
          exit_status_test modes_test round_trip_test)
  swd_test(${t} ${t}.cc LIBS switch_drive)
  add_dependencies(${t} DSWSTRT pkzip pkunzip swdsetup backout)
endforeach()

swd_test(disk_full_test disk_full_test.cc LIBS starter_lib testing)
swd_test(pkzip_failure_test pkzip_failure_test.cc LIBS archiver testing)
swd_test(settings_cache_test settings_cache_test.cc LIBS testing)
