#!/bin/sh
# `file` as CPack's DEB generator runs it (in the C locale), but printing
# a name's bytes as they are: the generator hands the names it prints to
# dpkg-shlibdeps, which finds no 集計 under an escaped name.
exec file -r "$@"
