# swdsetup and the starter together, on a fresh copy of the demo drive.
if(TARGET swdsetup AND TARGET DSWSTRT AND TARGET demo_support)
  swd_test(setup_program_test setup_program_test.cc LIBS demo_support)
  add_dependencies(setup_program_test swdsetup DSWSTRT pkzip pkunzip)
endif()

# swdsetup alone makes two configurations that the real starter switches.
if(TARGET hardening_process)
  swd_test(setup_switch_test setup_switch_test.cc LIBS hardening_process)
  add_dependencies(setup_switch_test swdsetup DSWSTRT pkzip pkunzip)
endif()
