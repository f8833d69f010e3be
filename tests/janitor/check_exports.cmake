# The exported symbols of dararuduv.so.1 against the checked-in list
# tests/janitor/exported-symbols.txt (run by ctest as janitor.exported_symbols;
# cmake/Exports.cmake passes the variables).
#
#   cmake -DMODE=check|update -DNM=<nm> -DLIBRARY=<dararuduv.so.1> -DLIST=<exported-symbols.txt>
#         -DHEADERS_FILE=<build>/TravikHeaders.cmake -DSOURCE_DIR=<source tree>
#         -DCONFIGURATION="<compiler> <version> <build type> x11=<ON|OFF> java=<ON|OFF>
#                          sanitize=<list|none>" -P check_exports.cmake
#
# Every configuration fails when the library exports
# - a symbol outside the namespace travik and the Java native functions (Java_org_dararuduv_*),
#   or anything of the internal namespace travik::detail (cmake/dararuduv.map keeps it local);
# - a travik symbol that takes a JNI type (the Java helpers stay inside the library);
# - a symbol that no installed header of this build declares: the names of its scopes and its
#   own name (template arguments, parameters and ABI tags left out) must all appear as words in
#   one public header that this build installs;
# - a Java native function less than the list has in a build with Java, or no travik symbol.
#
# Which symbols a library defines is exact only for one configuration: the weak definitions of
# inline functions, template instances and their guard variables (nm types W, V, u) come and go
# with the compiler, its version, the optimisation level and the sanitizers' instrumentation. So
# the list is made in one reference configuration, the default one of scripts/build (gcc,
# RelWithDebInfo, X11 and Java on, no sanitizer), and its first line records it with gcc's major
# version. Then:
# - in the reference configuration, the exported symbols (type and demangled name, once per
#   definition) must equal the list, weak ones included;
# - in another configuration with X11 and Java on (a sanitizer build, another build type or
#   compiler), the strong definitions (every type but W, V and u) must equal the list's: they
#   are the library's own non-inline functions and data, which no option changes; the weak ones
#   are checked by the rules above only, and a status line says so;
# - in a build without X11 or without Java, the strong definitions must equal those of the list
#   that apply to it: the list's, less the Java native functions without Java, and less the
#   symbols whose declaring header this build does not install (the xorg*.h without X11).
# MODE=update writes the list from the library, in the reference configuration only; the target
# dararuduv-update-exported-symbols runs it. Update the list in the same commit as the API change.

cmake_minimum_required(VERSION 3.21)

set(regenerate_hint
  "If the change of the API is intended, regenerate the list in a default build (gcc, "
  "RelWithDebInfo, X11 and Java on, no sanitizer): 'cmake --build build --target "
  "dararuduv-update-exported-symbols', and commit tests/janitor/exported-symbols.txt with the "
  "change.")
string(JOIN "" regenerate_hint ${regenerate_hint})

include(${HEADERS_FILE})

# Semicolons and brackets would split or group CMake list items: while the lines are lists,
# placeholders stand in for them. to_lines(TEXT OUT) turns text into a list of its lines with
# placeholders; to_text(VARIABLE) joins such a list with newlines and puts the characters back.
function(to_lines text out)
  string(REPLACE ";" "<semicolon>" text "${text}")
  string(REPLACE "[" "<lbracket>" text "${text}")
  string(REPLACE "]" "<rbracket>" text "${text}")
  string(REPLACE "\n" ";" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()
macro(to_text variable)
  string(REPLACE ";" "\n" ${variable} "${${variable}}")
  string(REPLACE "<semicolon>" ";" ${variable} "${${variable}}")
  string(REPLACE "<lbracket>" "[" ${variable} "${${variable}}")
  string(REPLACE "<rbracket>" "]" ${variable} "${${variable}}")
endmacro()

# ---- The library's dynamic symbols, as "<type> <demangled name>" ----
execute_process(COMMAND ${NM} -D --defined-only --demangle ${LIBRARY}
  RESULT_VARIABLE rc OUTPUT_VARIABLE listing ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${NM} failed on ${LIBRARY}: ${err}")
endif()
to_lines("${listing}" lines)
set(symbols)
foreach(line IN LISTS lines)
  # "<address> <type> <name>"; the name may contain spaces.
  if(line MATCHES "^[0-9a-fA-F]+ ([A-Za-z]) (.+)$")
    list(APPEND symbols "${CMAKE_MATCH_1} ${CMAKE_MATCH_2}")
  endif()
endforeach()
list(SORT symbols)

# What the compiler makes for a class or function, before the name itself.
string(JOIN "|" special "typeinfo name for " "typeinfo for " "vtable for " "VTT for "
  "construction vtable for .*-in-" "non-virtual thunk to " "virtual thunk to "
  "covariant return thunk to " "guard variable for " "TLS init function for "
  "TLS wrapper function for ")
set(special "(${special})")

# ---- The words of every header, for the declaration rule ----
# word_<identifier> lists the headers (relative paths) whose text holds the identifier.
set(public_headers)
foreach(header IN LISTS TRAVIK_LISTED_HEADERS)
  if(NOT header MATCHES "Private\\.h$")
    list(APPEND public_headers ${header})
  endif()
endforeach()
foreach(header IN LISTS public_headers)
  file(READ ${SOURCE_DIR}/${header} text)
  string(REGEX MATCHALL "[A-Za-z_][A-Za-z0-9_]*" words "${text}")
  list(REMOVE_DUPLICATES words)
  foreach(word IN LISTS words)
    list(APPEND word_${word} ${header})
  endforeach()
endforeach()

# declaring_header(NAME OUT): the first public header (of any build) that declares the travik
# symbol NAME by the rule above, or "" when none does.
function(declaring_header name out)
  string(REGEX REPLACE "^${special}" "" name "${name}")
  string(REPLACE "<lbracket>abi:cxx11<rbracket>" "" name "${name}")
  # Drop template arguments and parameter lists, innermost first, leaving the scopes and names;
  # anything after the first parameter list (a local static) belongs to that function.
  string(FIND "${name}" "(" paren)
  if(NOT paren EQUAL -1)
    string(SUBSTRING "${name}" 0 ${paren} name)
  endif()
  set(previous "")
  while(NOT previous STREQUAL name)
    set(previous "${name}")
    string(REGEX REPLACE "<[^<>]*>" "" name "${name}")
  endwhile()
  string(REPLACE "::" ";" parts "${name}")
  set(candidates "")
  set(first ON)
  foreach(part IN LISTS parts)
    string(REGEX REPLACE "^~" "" part "${part}")
    string(REGEX REPLACE "^operator.*" "operator" part "${part}")
    if(part STREQUAL "travik" OR part STREQUAL "")
      continue()
    endif()
    set(found ${word_${part}})
    if(first)
      set(candidates ${found})
      set(first OFF)
    else()
      set(kept)
      foreach(header IN LISTS candidates)
        if(header IN_LIST found)
          list(APPEND kept ${header})
        endif()
      endforeach()
      set(candidates ${kept})
    endif()
  endforeach()
  set(result "")
  foreach(header IN LISTS TRAVIK_PUBLIC_HEADERS)
    if(header IN_LIST candidates)
      set(result ${header})
      break()
    endif()
  endforeach()
  if(NOT result AND candidates)
    list(GET candidates 0 result)
  endif()
  set(${out} "${result}" PARENT_SCOPE)
endfunction()

# is_weak(ENTRY OUT): whether "<type> <name>" is a weak definition (W, w, V, v or u).
macro(is_weak entry out)
  if("${entry}" MATCHES "^[WwVvu] ")
    set(${out} ON)
  else()
    set(${out} OFF)
  endif()
endmacro()

# ---- The rules of every configuration ----
set(foreign)
set(internal)
set(leaked_jni)
set(undeclared)
set(travik_count 0)
set(java_count 0)
foreach(entry IN LISTS symbols)
  string(SUBSTRING "${entry}" 2 -1 name)
  if(name MATCHES "^Java_org_dararuduv_[A-Za-z0-9_]+$")
    math(EXPR java_count "${java_count} + 1")
  elseif(name MATCHES "^${special}?travik::")
    math(EXPR travik_count "${travik_count} + 1")
    if(name MATCHES "^[^(]*travik::detail::")
      list(APPEND internal "${name}")
    elseif(name MATCHES "_JNIEnv|_jobject|JavaVM_")
      list(APPEND leaked_jni "${name}")
    else()
      declaring_header("${name}" header)
      if(NOT header OR NOT header IN_LIST TRAVIK_PUBLIC_HEADERS)
        list(APPEND undeclared "${name}")
      endif()
    endif()
  else()
    list(APPEND foreign "${name}")
  endif()
endforeach()

function(fail_with_list title items)
  list(REMOVE_DUPLICATES items)
  list(TRANSFORM items PREPEND "  ")
  to_text(items)
  message(FATAL_ERROR "${LIBRARY} ${title}:\n${items}\n")
endfunction()

if(foreign)
  fail_with_list("exports symbols outside travik and Java_org_dararuduv_" "${foreign}")
endif()
if(internal)
  fail_with_list("exports internal symbols of travik::detail (see cmake/dararuduv.map)"
                 "${internal}")
endif()
if(leaked_jni)
  fail_with_list("exports travik symbols taking JNI types" "${leaked_jni}")
endif()
if(undeclared)
  fail_with_list("exports symbols that no installed header declares (move them into travik::detail, or declare them in a public header)"
                 "${undeclared}")
endif()
if(travik_count EQUAL 0)
  message(FATAL_ERROR "${LIBRARY} exports nothing of travik: is this the library?")
endif()
# ---- The reference configuration ----
if(NOT CONFIGURATION MATCHES "^([^ ]+) ([0-9]+)[^ ]* ([^ ]*) x11=([^ ]+) java=([^ ]+) sanitize=(.+)$")
  message(FATAL_ERROR "check_exports: cannot read CONFIGURATION '${CONFIGURATION}'")
endif()
set(compiler ${CMAKE_MATCH_1})
set(compiler_major ${CMAKE_MATCH_2})
set(build_type ${CMAKE_MATCH_3})
set(with_x11 ${CMAKE_MATCH_4})
set(with_java ${CMAKE_MATCH_5})
set(sanitize ${CMAKE_MATCH_6})
set(this_configuration "${compiler} ${compiler_major} ${build_type} x11=${with_x11} java=${with_java} sanitize=${sanitize}")
set(is_reference_kind OFF)
if(compiler STREQUAL "GNU" AND build_type STREQUAL "RelWithDebInfo" AND with_x11 AND with_java
   AND sanitize STREQUAL "none")
  set(is_reference_kind ON)
endif()

set(symbol_text "${symbols}")
to_text(symbol_text)

if(MODE STREQUAL "update")
  if(NOT is_reference_kind)
    message(FATAL_ERROR "check_exports: the list is made in the reference configuration (gcc, "
                        "RelWithDebInfo, X11 and Java on, no sanitizer); this build is "
                        "'${this_configuration}'")
  endif()
  file(WRITE ${LIST}
    "# configuration: ${this_configuration}\n"
    "# The dynamic symbols of dararuduv.so.1, as nm -D --defined-only --demangle gives them (type\n"
    "# and name, sorted). Checked by tests/janitor/check_exports.cmake, which explains the rules;\n"
    "# regenerate with 'cmake --build build --target dararuduv-update-exported-symbols'.\n"
    "${symbol_text}\n")
  list(LENGTH symbols count)
  message(STATUS "wrote ${LIST}: ${count} symbols of '${this_configuration}'")
  return()
endif()

# ---- The comparison with the list ----
if(NOT EXISTS ${LIST})
  message(FATAL_ERROR "${LIST} does not exist. ${regenerate_hint}")
endif()
file(READ ${LIST} list_text)
if(NOT list_text MATCHES "^# configuration: ([^\n]+)\n")
  message(FATAL_ERROR "${LIST} does not begin with its '# configuration:' line. ${regenerate_hint}")
endif()
set(reference "${CMAKE_MATCH_1}")
to_lines("${list_text}" list_lines)
set(listed)
foreach(line IN LISTS list_lines)
  if(line MATCHES "^[A-Za-z] ")
    list(APPEND listed "${line}")
  endif()
endforeach()
list(SORT listed)

# compare(EXPECTED ACTUAL WHAT): fails with the differences when the sorted lists differ.
function(compare expected actual what)
  if("${expected}" STREQUAL "${actual}")
    return()
  endif()
  set(missing ${expected})
  list(REMOVE_ITEM missing ${actual})
  set(unexpected ${actual})
  list(REMOVE_ITEM unexpected ${expected})
  list(TRANSFORM missing PREPEND "  - ")
  list(TRANSFORM unexpected PREPEND "  + ")
  set(text "")
  if(missing)
    list(PREPEND missing "in the list but not exported:")
    to_text(missing)
    string(APPEND text "${missing}\n")
  endif()
  if(unexpected)
    list(PREPEND unexpected "exported but not in the list:")
    to_text(unexpected)
    string(APPEND text "${unexpected}\n")
  endif()
  if(NOT missing AND NOT unexpected)
    string(APPEND text "the same names, defined a different number of times\n")
  endif()
  message(FATAL_ERROR "${LIBRARY}: ${what} differ from ${LIST} (made in '${reference}'):\n"
                      "${text}${regenerate_hint}")
endfunction()

if(this_configuration STREQUAL reference)
  compare("${listed}" "${symbols}" "the exported symbols")
  list(LENGTH symbols count)
  message(STATUS "${LIBRARY}: the ${count} exported symbols equal the list "
                 "(${travik_count} of travik, ${java_count} Java native methods)")
  return()
endif()

# Another configuration: the strong definitions that apply to it.
set(expected_strong)
foreach(entry IN LISTS listed)
  is_weak("${entry}" weak)
  if(weak)
    continue()
  endif()
  string(SUBSTRING "${entry}" 2 -1 name)
  if(name MATCHES "^Java_org_dararuduv_")
    if(NOT with_java)
      continue()
    endif()
  else()
    declaring_header("${name}" header)
    if(header AND NOT header IN_LIST TRAVIK_PUBLIC_HEADERS)
      continue()  # declared in a header this build does not install (an X11 part)
    endif()
  endif()
  list(APPEND expected_strong "${entry}")
endforeach()
set(actual_strong)
foreach(entry IN LISTS symbols)
  is_weak("${entry}" weak)
  if(NOT weak)
    list(APPEND actual_strong "${entry}")
  endif()
endforeach()
compare("${expected_strong}" "${actual_strong}" "the strong exported definitions")
list(LENGTH actual_strong count)
message(STATUS "${LIBRARY}: configuration '${this_configuration}' is not the list's reference "
               "'${reference}': the exact comparison (weak definitions included) does not apply; "
               "the ${count} strong definitions equal those of the list that apply to this build, "
               "and every exported symbol is of travik or Java and declared by an installed header")
