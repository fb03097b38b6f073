# Whole-program tests of the starter: in-process runs on temporary drives, and
# the real program without a terminal.
if(TARGET starter_lib)
  swd_test(starter_program_test starter_program_test.cc LIBS starter_lib)
endif()
if(TARGET DSWSTRT)
  swd_test(starter_binary_test starter_binary_test.cc LIBS starter_lib)
  target_compile_definitions(starter_binary_test PRIVATE DSWSTRT_PATH="$<TARGET_FILE:DSWSTRT>")
  add_dependencies(starter_binary_test DSWSTRT)
endif()
