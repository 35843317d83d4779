# Read by cpack once per package kind, before that kind's install runs
# (cmake/Install.cmake reads the setting): the Debian package follows the
# distribution's rule for games, the tarball keeps bin/.
if(CPACK_GENERATOR STREQUAL "DEB")
  set(ENV{YISHOU_INSTALL_BINDIR} games)
else()
  set(ENV{YISHOU_INSTALL_BINDIR} bin)
endif()
