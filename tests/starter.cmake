# Whole-program tests of the starter: in-process runs on temporary drives.
if(TARGET starter_lib)
  swd_test(starter_program_test starter_program_test.cc LIBS starter_lib)
endif()
