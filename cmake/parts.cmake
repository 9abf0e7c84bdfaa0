# SPDX-License-Identifier: GPL-2.0-or-later
# The optional parts of the native build: each host plug-in, the tests and
# the benchmarks. Each has an option VORTIGA_BUILD_<PART>, ON by default. A
# part that is ON is built when what it builds with is installed; when it is
# not, the part is left out with a warning, so a machine with only the demo's
# packages (scripts/install-deps demo) still configures the tool and the
# modules. With VORTIGA_REQUIRE_PARTS=ON (make test, the Debian packages'
# build) a part that is ON and cannot be built stops the configure, naming
# what is missing, so no test run and no package goes without one unnoticed.
#
#   vortiga_part(<PART> "<what it is>" [PKG <pkg-config module>...] [PACKAGE <CMake package>...]
#                [HEADER <header>...])
#
# HEADER is for an SDK whose CMake package may be loaded only once (Kodi's
# defines targets as it loads), which the part's own folder then loads.
#
# sets VORTIGA_WITH_<PART> (ON or OFF) in the caller's scope.
include_guard(GLOBAL)
option(VORTIGA_REQUIRE_PARTS "Stop the configure when a part that is ON lacks what it builds with" OFF)
find_package(PkgConfig QUIET)

function(vortiga_part part what)
  cmake_parse_arguments(PART "" "" "PKG;PACKAGE;HEADER" ${ARGN})
  option(VORTIGA_BUILD_${part} "Build ${what}" ON)
  set(VORTIGA_WITH_${part} OFF PARENT_SCOPE)
  if(NOT VORTIGA_BUILD_${part})
    message(STATUS "Vortiga: ${what} left out (VORTIGA_BUILD_${part}=OFF)")
    return()
  endif()
  set(missing "")
  set(index 0)
  foreach(module ${PART_PKG})
    math(EXPR index "${index} + 1")
    if(PKG_CONFIG_FOUND)
      pkg_check_modules(_VORTIGA_PROBE_${part}_${index} QUIET ${module})
    endif()
    if(NOT _VORTIGA_PROBE_${part}_${index}_FOUND)
      list(APPEND missing "${module} (pkg-config)")
    endif()
  endforeach()
  foreach(package ${PART_PACKAGE})
    find_package(${package} QUIET)
    if(NOT ${package}_FOUND)
      list(APPEND missing "${package} (CMake package)")
    endif()
  endforeach()
  foreach(header ${PART_HEADER})
    string(MAKE_C_IDENTIFIER "VORTIGA_PROBE_${header}" found)
    find_path(${found} NAMES ${header})
    if(NOT ${found})
      list(APPEND missing "${header} (header)")
    endif()
  endforeach()
  if(missing)
    list(JOIN missing ", " missing)
    set(remedy "install them with `scripts/install-deps test`, or configure with -DVORTIGA_BUILD_${part}=OFF")
    if(VORTIGA_REQUIRE_PARTS)
      message(FATAL_ERROR "Vortiga: ${what} (VORTIGA_BUILD_${part}) cannot be built: missing ${missing}; ${remedy}")
    endif()
    message(WARNING "Vortiga: ${what} left out: missing ${missing}; ${remedy}")
    return()
  endif()
  set(VORTIGA_WITH_${part} ON PARENT_SCOPE)
endfunction()
