# Helpers for the check scripts that ctest runs with "cmake -P".

# run(COMMAND...): runs the command and fails the check, with its output, when it does not exit
# with 0; leaves its standard output in last_output and its error stream in last_error.
function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "command failed (${rc}): ${ARGN}\n${out}\n${err}")
  endif()
  set(last_output "${out}" PARENT_SCOPE)
  set(last_error "${err}" PARENT_SCOPE)
endfunction()

# install_into_scratch_prefix(BUILD_DIR WORK_DIR): empties WORK_DIR, installs the build tree into
# WORK_DIR/prefix and sets prefix to that path.
function(install_into_scratch_prefix build_dir work_dir)
  file(REMOVE_RECURSE ${work_dir})
  file(MAKE_DIRECTORY ${work_dir})
  run(${CMAKE_COMMAND} --install ${build_dir} --prefix ${work_dir}/prefix)
  set(prefix ${work_dir}/prefix PARENT_SCOPE)
endfunction()
