# Robustness: the real programs cut off, run twice at once, given bad environment
# values and damaged archives, and their exit status; disk full and a failed pack
# in-process; the settings cache against outside changes.

# The tests of the real programs, started as processes on temporary drives.
add_library(program_runner STATIC program_runner.cc switch_drive.cc)
target_link_libraries(program_runner PUBLIC PkgConfig::LIBZIP)
target_compile_definitions(program_runner PUBLIC DSWSTRT_PATH="$<TARGET_FILE:DSWSTRT>"
  PKZIP_PATH="$<TARGET_FILE:pkzip>" SWDSETUP_PATH="$<TARGET_FILE:swdsetup>" BACKOUT_PATH="$<TARGET_FILE:backout>")
foreach(t cut_switch_test environment_program_test restore_check_test run_lock_program_test
          exit_status_test modes_test round_trip_test)
  swd_test(${t} ${t}.cc LIBS program_runner)
  add_dependencies(${t} DSWSTRT pkzip pkunzip swdsetup backout)
endforeach()

swd_test(disk_full_test disk_full_test.cc LIBS starter_lib testing)
swd_test(pkzip_failure_test pkzip_failure_test.cc LIBS archiver)
swd_test(settings_cache_test settings_cache_test.cc LIBS testing)
