# SPDX-License-Identifier: GPL-3.0-or-later
# Run by cpack after it installed into its staging folder and before it packs
# (CPACK_PRE_BUILD_SCRIPTS): takes the compiler's .comment and .note sections out of the
# programs, as Debian's dh_strip does.
file(GLOB programs LIST_DIRECTORIES false
  "${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}/bin/*"
  "${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}/lib/sonvia/*")
if(NOT programs)
  message(FATAL_ERROR "No programs in ${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
endif()
foreach(program ${programs})
  execute_process(COMMAND strip --remove-section=.comment --remove-section=.note ${program}
    RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "strip failed on ${program}")
  endif()
endforeach()
