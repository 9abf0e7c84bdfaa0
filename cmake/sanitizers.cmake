# SPDX-License-Identifier: GPL-2.0-or-later
# A build tree under sanitizers: -DVORTIGA_SANITIZE=address,undefined or
# -DVORTIGA_SANITIZE=thread. Every target of the tree, the module and the
# tool included, is built with them; the first report ends the run.
set(VORTIGA_SANITIZE "" CACHE STRING "Sanitizers for the whole tree (e.g. address,undefined or thread)")
if(VORTIGA_SANITIZE)
  set(VORTIGA_SANITIZER_FLAGS -fsanitize=${VORTIGA_SANITIZE} -fno-sanitize-recover=all -fno-omit-frame-pointer)
  if(VORTIGA_SANITIZE MATCHES "undefined")
    # Part of `undefined` already; named so that no toolchain default drops them.
    list(APPEND VORTIGA_SANITIZER_FLAGS -fsanitize=signed-integer-overflow,shift,alignment,bounds)
  endif()
  add_compile_options(${VORTIGA_SANITIZER_FLAGS})
  add_link_options(${VORTIGA_SANITIZER_FLAGS})
  # What every test of the tree runs with: stop at the first report, and fail.
  set(VORTIGA_SANITIZER_ENVIRONMENT
      "ASAN_OPTIONS=halt_on_error=1:abort_on_error=0:detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1"
      "UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1"
      "TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1")
endif()

# A target built without them, whatever the tree: the launcher, a static
# program that only starts the sanitized tool. Call it before adding options.
function(vortiga_unsanitized target)
  if(VORTIGA_SANITIZE)
    set_property(TARGET ${target} PROPERTY COMPILE_OPTIONS "")
    set_property(TARGET ${target} PROPERTY LINK_OPTIONS "")
  endif()
endfunction()
