# DOSBox (Debian's dosbox, which scripts/bootstrap installs) on drives the real
# starter switched, with scripts/dosbox-reboot as the drive's REBOOT.COM.
swd_test(dosbox_test dosbox_test.cc LIBS switch_drive)
target_compile_definitions(dosbox_test PRIVATE DOSBOX_REBOOT_PATH="${PROJECT_SOURCE_DIR}/scripts/dosbox-reboot")
add_dependencies(dosbox_test DSWSTRT pkzip pkunzip)
