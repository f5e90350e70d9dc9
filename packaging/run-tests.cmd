@echo off
rem Runs every test of this kit on this machine, one test exe after another (the tests share the
rem desktop: use the machine for nothing else meanwhile), and ends with the line
rem "N passed, N failed". The exit code is nonzero when any test failed. Each exe's results are in
rem results\: NAME.xml (GoogleTest's XML) and NAME.log (everything the exe wrote).
rem   run-tests.cmd [NAME ...]     only the test exes named, e.g.: run-tests.cmd shield_tests
setlocal
rem The end-to-end tests start the kit's own program, practice client and short-waits program.
set "COBALT_DORU_EXE=%~dp0cobalt_doru\cobalt_doru.exe"
set "PRACTICE_CLIENT_EXE=%~dp0practice_client\practice_client.exe"
set "COBALT_DORU_SHORT_WAITS_EXE=%~dp0short_waits\cobalt_doru_short_waits.exe"
"%~dp0kit_runner.exe" %*
exit /b %errorlevel%
