# libmpv and FluidSynth are not linked: the program opens them when first
# used (src/platform/LazyLibrary.h), so their hundreds of dependencies cost
# nothing at start-up. The build passes their run-time names (sonames) to the
# code, and the Debian package names them in its dependencies, since the
# package tools cannot see libraries that are not linked.
function(vistrel_engine_library prefix)
  set(soname "")
  foreach(lib IN LISTS ${prefix}_LINK_LIBRARIES)
    if(lib MATCHES "\\.so$")
      execute_process(COMMAND ${CMAKE_OBJDUMP} -p ${lib} OUTPUT_VARIABLE dump ERROR_QUIET)
      if(dump MATCHES "SONAME +([^ \n]+)")
        set(soname ${CMAKE_MATCH_1})
        get_filename_component(dir ${lib} DIRECTORY)
        execute_process(COMMAND dpkg-query -S ${dir}/${soname} OUTPUT_VARIABLE owner ERROR_QUIET)
        if(owner MATCHES "^([^:, ]+)")
          set(${prefix}_PACKAGE ${CMAKE_MATCH_1} PARENT_SCOPE)
        endif()
        break()
      endif()
    endif()
  endforeach()
  if(NOT soname)
    message(FATAL_ERROR "cannot find the run-time name of ${prefix} (${${prefix}_LINK_LIBRARIES})")
  endif()
  set(${prefix}_SONAME ${soname} PARENT_SCOPE)
  # Headers only: the code is compiled against the library but not linked.
  add_library(vistrel_${prefix}_headers INTERFACE)
  target_include_directories(vistrel_${prefix}_headers INTERFACE ${${prefix}_INCLUDE_DIRS})
  target_compile_options(vistrel_${prefix}_headers INTERFACE ${${prefix}_CFLAGS_OTHER})
  target_compile_definitions(vistrel_${prefix}_headers INTERFACE VISTREL_${prefix}_SONAME="${soname}")
endfunction()

vistrel_engine_library(MPV)
vistrel_engine_library(FLUIDSYNTH)
message(STATUS "Opened at run time: ${MPV_SONAME} (${MPV_PACKAGE}), ${FLUIDSYNTH_SONAME} (${FLUIDSYNTH_PACKAGE})")
