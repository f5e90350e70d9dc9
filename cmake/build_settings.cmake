# The build settings are checked before anything is built: each becomes a C++ string literal, so
# none may hold a quote or a backslash; and the site signature is matched as part of a punt
# pattern, where an empty one, or one holding a pattern character, would match far more than the
# address and take harmless IMs for punts.
# Run as a script (cmake -DSITE_SIGNATURE=... -P build_settings.cmake) it checks the values given.
function(check_build_settings)
  foreach(setting SITE_SIGNATURE SITE_SIGNATURE_SHOWN AUTHOR_HOME_PAGE APPLICATION_TITLE)
    string(FIND "${${setting}}" "\"" quote)
    string(FIND "${${setting}}" "\\" backslash)
    if(NOT quote EQUAL -1 OR NOT backslash EQUAL -1)
      message(FATAL_ERROR "${setting} may hold no quote (\") and no backslash (\\), but is: ${${setting}}")
    endif()
  endforeach()
  if(SITE_SIGNATURE STREQUAL "")
    message(FATAL_ERROR "SITE_SIGNATURE is empty: every IM would count as a punt")
  endif()
  foreach(patternCharacter "*" "?" "#" "[")
    string(FIND "${SITE_SIGNATURE}" "${patternCharacter}" found)
    if(NOT found EQUAL -1)
      message(FATAL_ERROR "SITE_SIGNATURE holds the pattern character ${patternCharacter} (none of * ? # [ may "
                          "stand in it), but is: ${SITE_SIGNATURE}")
    endif()
  endforeach()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  check_build_settings()
endif()
