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
