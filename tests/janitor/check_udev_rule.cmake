# The opt-in udev rule (data/udev/70-dararuduv-pointer.rules): every line is a well-formed rule
# of "KEY op "value"" pairs; it tags exactly the pointer nodes the library reads (the mouse
# nodes, and the event nodes of mice that carry no keys) with "uaccess", and assigns no MODE,
# GROUP or OWNER, so that no keyboard node becomes readable and nothing else changes.
#   cmake -DRULE_FILE=... -P check_udev_rule.cmake

file(STRINGS ${RULE_FILE} lines)
set(tagging)
foreach(line IN LISTS lines)
  string(STRIP "${line}" line)
  if(line STREQUAL "" OR line MATCHES "^#")
    continue()
  endif()
  # Pairs are separated by ", "; no value of this file holds a comma.
  string(REPLACE ", " ";" pairs "${line}")
  set(matches)
  set(tags_uaccess FALSE)
  foreach(pair IN LISTS pairs)
    if(NOT pair MATCHES "^([A-Z_]+)(\\{[A-Za-z_]+\\})?(==|!=|\\+=|-=|:=|=)\"([^\"]*)\"$")
      message(FATAL_ERROR "${RULE_FILE}: not a udev key-value pair: '${pair}' in\n  ${line}")
    endif()
    set(key "${CMAKE_MATCH_1}${CMAKE_MATCH_2}")
    set(op "${CMAKE_MATCH_3}")
    set(value "${CMAKE_MATCH_4}")
    if(key MATCHES "^(MODE|GROUP|OWNER)$")
      message(FATAL_ERROR "${RULE_FILE}: assigns ${key} (${line}); the rule must only tag")
    endif()
    if(op MATCHES "^(==|!=)$")
      list(APPEND matches "${key}${op}${value}")
    elseif(key STREQUAL "TAG" AND op STREQUAL "+=" AND value STREQUAL "uaccess")
      set(tags_uaccess TRUE)
    elseif(NOT key MATCHES "^(GOTO|LABEL)$")
      message(FATAL_ERROR "${RULE_FILE}: unexpected assignment '${pair}' in\n  ${line}")
    endif()
  endforeach()
  if(tags_uaccess)
    list(SORT matches)
    string(REPLACE ";" ", " matches "${matches}")
    list(APPEND tagging "${matches}")
  endif()
endforeach()

# Exactly these two sets of matches tag a node.
set(expected
  "KERNEL==mouse*|mice, SUBSYSTEM==input"
  "ENV{ID_INPUT_KEYBOARD}!=1, ENV{ID_INPUT_KEY}!=1, ENV{ID_INPUT_MOUSE}==1, KERNEL==event*, SUBSYSTEM==input")
if(NOT tagging STREQUAL expected)
  string(REPLACE ";" "\n  " tagging_text "${tagging}")
  string(REPLACE ";" "\n  " expected_text "${expected}")
  message(FATAL_ERROR "${RULE_FILE}: the rules that add TAG+=\"uaccess\" match\n  "
                      "${tagging_text}\nexpected exactly\n  ${expected_text}")
endif()
message(STATUS "${RULE_FILE}: tags the mouse nodes and the event nodes of key-less mice")
