# Fails when dararuduv.so.1 exports a dynamic symbol that is neither of the namespace travik nor
# a Java native function (Java_org_dararuduv_*), or when a symbol of travik takes a JNI type
# (the Java helpers stay inside the library). Reads 'nm -D --defined-only' demangled.
execute_process(COMMAND ${NM} -D --defined-only --demangle ${LIBRARY}
  RESULT_VARIABLE rc OUTPUT_VARIABLE listing ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${NM} failed on ${LIBRARY}: ${err}")
endif()

# What the compiler makes for a class or function of travik, before the name itself.
set(special "(typeinfo for |typeinfo name for |vtable for |VTT for |construction vtable for \
|non-virtual thunk to |virtual thunk to |covariant return thunk to |guard variable for \
|TLS init function for |TLS wrapper function for )?")

string(REPLACE "\n" ";" lines "${listing}")
set(foreign)
set(leaked_jni)
set(travik_count 0)
set(java_count 0)
foreach(line IN LISTS lines)
  # "<address> <type> <name>"; the name may contain spaces.
  if(NOT line MATCHES "^[0-9a-fA-F]+ [A-Za-z] (.+)$")
    continue()
  endif()
  set(name "${CMAKE_MATCH_1}")
  if(name MATCHES "^Java_org_dararuduv_[A-Za-z0-9_]+$")
    math(EXPR java_count "${java_count} + 1")
  elseif(name MATCHES "^${special}travik::")
    math(EXPR travik_count "${travik_count} + 1")
    if(name MATCHES "_JNIEnv|_jobject|JavaVM_")
      list(APPEND leaked_jni "${name}")
    endif()
  else()
    list(APPEND foreign "${name}")
  endif()
endforeach()

if(foreign OR leaked_jni)
  string(REPLACE ";" "\n  " foreign_text "${foreign}")
  string(REPLACE ";" "\n  " jni_text "${leaked_jni}")
  message(FATAL_ERROR "${LIBRARY} exports symbols it should keep local:\n"
                      "outside travik and Java_org_dararuduv_:\n  ${foreign_text}\n"
                      "travik symbols taking JNI types:\n  ${jni_text}")
endif()
if(travik_count EQUAL 0)
  message(FATAL_ERROR "${LIBRARY} exports nothing of travik: is this the library?")
endif()
if(EXPECT_JAVA AND java_count EQUAL 0)
  message(FATAL_ERROR "${LIBRARY} was built with the Java bindings but exports no "
                      "Java_org_dararuduv_ function")
endif()
message(STATUS "${LIBRARY}: ${travik_count} travik symbols, ${java_count} Java native methods, "
               "nothing else")
