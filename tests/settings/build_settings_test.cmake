# Configures the settings check with good and bad values and compares what it says.
# cmake -DCHECK=<path of build_settings.cmake> -P build_settings_test.cmake
set(good -DSITE_SIGNATURE=www.punterpage -DSITE_SIGNATURE_SHOWN=www.Punterpage
    -DAUTHOR_HOME_PAGE=http://www.example.org/~cobalt -DAPPLICATION_TITLE=Cobalt)

function(expect_check setting value expected)
  execute_process(COMMAND ${CMAKE_COMMAND} ${good} "-D${setting}=${value}" -P ${CHECK}
                  RESULT_VARIABLE result ERROR_VARIABLE said OUTPUT_QUIET)
  if(expected STREQUAL "passes")
    if(NOT result EQUAL 0)
      message(SEND_ERROR "${setting}=${value} should pass, but: ${said}")
    endif()
  elseif(result EQUAL 0 OR NOT said MATCHES "${expected}")
    message(SEND_ERROR "${setting}=${value} should stop with \"${expected}\", but gave ${result}: ${said}")
  endif()
endfunction()

expect_check(SITE_SIGNATURE "www.punterpage" passes)
expect_check(AUTHOR_HOME_PAGE "http://www.example.org/~cobalt?x=1#top" passes)
expect_check(SITE_SIGNATURE "" "SITE_SIGNATURE is empty")
expect_check(SITE_SIGNATURE "www.*page" "pattern character \\*")
expect_check(SITE_SIGNATURE "www.p?nter" "pattern character \\?")
expect_check(SITE_SIGNATURE "page#1" "pattern character #")
expect_check(SITE_SIGNATURE "www.[ab]" "pattern character \\[")
expect_check(SITE_SIGNATURE_SHOWN "say \"hi\"" "SITE_SIGNATURE_SHOWN may hold no quote")
expect_check(AUTHOR_HOME_PAGE "c:\\home" "AUTHOR_HOME_PAGE may hold no quote")
expect_check(APPLICATION_TITLE "a\"b" "APPLICATION_TITLE may hold no quote")
