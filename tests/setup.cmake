# swdsetup and the starter together, on a fresh copy of the demo drive.
swd_test(setup_program_test setup_program_test.cc LIBS demo_support)
add_dependencies(setup_program_test swdsetup DSWSTRT pkzip pkunzip)

# swdsetup alone makes two configurations that the real starter switches.
swd_test(setup_switch_test setup_switch_test.cc LIBS switch_drive)
add_dependencies(setup_switch_test swdsetup DSWSTRT pkzip pkunzip)
