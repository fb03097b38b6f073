# The starter's start-up and screens: main, the data directory, the selection
# form with its rows, the status display, the password gate and dialog, the splash.
list(APPEND STARTER_SOURCES
  starter_state.cc
  main.cc
  data_dir.cc
  ktomain.cc
  opening.cc
  status.cc
  password.cc
  pwd.cc
)
list(APPEND STARTER_TESTS
  data_dir_test.cc
  ktomain_test.cc
  opening_test.cc
  status_test.cc
  password_test.cc
  pwd_test.cc
)
