# Drives quorvex-smart linked with the scripted drive: cmake -DTOOL=<exe> -P <this file>.
cmake_path(REPLACE_EXTENSION TOOL LAST_ONLY ".drive" OUTPUT_VARIABLE drive_file)

function(run_tool expected_exit stdout_regex stderr_regex)
  execute_process(COMMAND ${TOOL} ${ARGN} RESULT_VARIABLE code OUTPUT_VARIABLE out
                  ERROR_VARIABLE err TIMEOUT 60)
  if(NOT code STREQUAL expected_exit)
    message(FATAL_ERROR "args '${ARGN}': exit ${code}, expected ${expected_exit}\n${out}\n${err}")
  endif()
  if(NOT out MATCHES "${stdout_regex}")
    message(FATAL_ERROR "args '${ARGN}': stdout does not match '${stdout_regex}':\n${out}")
  endif()
  if(NOT err MATCHES "${stderr_regex}")
    message(FATAL_ERROR "args '${ARGN}': stderr does not match '${stderr_regex}':\n${err}")
  endif()
endfunction()

set(device "device: [\\][\\][.][\\]PhysicalDrive0 -> [^\n]*[.]drive\n")

file(REMOVE ${drive_file})
run_tool(3 "^${device}$" "cannot open .*: no such drive\n$" 0)

file(WRITE ${drive_file} "38\n")
# Header, then one line per attribute in list order; the temperature is the fourth.
run_tool(0 "^${device}slot +id +flags +cur +worst +thr +raw\n" "^$")
run_tool(0 "\n   3 194 0x0022 100   100   0 26 00 00 00 00 00\n" "^$")
run_tool(0 "\n   0   1 0x000F 100   100   6 00 00 00 00 00 00\n" "^$" 0)
run_tool(3 "PhysicalDrive1\n$" "no such drive" 1)
run_tool(1 "^$" "not a drive number: x" x)
run_tool(1 "^$" "usage: quorvex-smart" 0 1)

file(WRITE ${drive_file} "none\n")
run_tool(2 "^${device}$" "opened but the drive answered nothing\n$")

file(REMOVE ${drive_file})
