#!/bin/sh
# The demo drive's reboot program: the starter hands over to it when a configuration
# asks for a restart. A real one restarts the computer; this one only says so.
echo "REBOOT.COM: the computer would restart now."
