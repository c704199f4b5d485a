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
set(ata "${device}model: Scripted disk\ntransport: ata\n")
set(header "slot +id +flags +cur +worst +thr +raw\n")

file(REMOVE ${drive_file})
run_tool(3 "^${device}temperature: none [(]cannot open the drive: no such drive[)]\n$"
         "cannot open .*: no such drive\n$" 0)

file(WRITE ${drive_file} "38\n")
# Header, then one line per attribute in list order; the temperature is the fourth.
run_tool(0 "^${ata}${header}" "^$")
run_tool(0 "\n   3 194 0x0022 100   100   0 26 00 00 00 00 00\n" "^$")
run_tool(0 "\n   0   1 0x000F 100   100   6 00 00 00 00 00 00\n" "^$" 0)
run_tool(0 "\n   5 199 [^\n]*\ntemperature: 38 C [(]ATA attribute 194[)]\nhealth: good\n$" "^$" 0)
run_tool(3 "PhysicalDrive1\ntemperature: none [(]cannot open the drive: no such drive[)]\n$"
         "no such drive" 1)
run_tool(1 "^$" "not a drive number: x" x)
run_tool(1 "^$" "usage: quorvex-smart" 0 1)
run_tool(1 "^$" "usage: quorvex-smart" --list 0)
run_tool(0 "^usage: quorvex-smart [[]N [|] --list[]]\n" "^$" --help)

# 190 stands in for 194 where 194 is missing. A raw byte above 100 is shown as the program shows
# it, with the drive's own byte beside it.
file(WRITE ${drive_file} "airflow 41\n")
run_tool(0 "\n   3 190 0x0022 100   100   0 29 00 00 00 00 00\n" "^$")
run_tool(0 "\ntemperature: 41 C [(]ATA attribute 190[)]\nhealth: good\n$" "^$")
file(WRITE ${drive_file} "airflow 255\n")
run_tool(0 "\ntemperature: 100 C [(]ATA attribute 190; raw byte 255, shown as 100[)]\nhealth: good\n$" "^$")
file(WRITE ${drive_file} "120\n")
run_tool(0 "\n   3 194 0x0022 100   100   0 78 00 00 00 00 00\n" "^$")
run_tool(0 "\ntemperature: 100 C [(]ATA attribute 194; raw byte 120, shown as 100[)]\nhealth: good\n$" "^$")
file(WRITE ${drive_file} "100\n")
run_tool(0 "\ntemperature: 100 C [(]ATA attribute 194[)]\nhealth: good\n$" "^$")

# The drive's own verdict: the table as before, the health verdict with its reason.
file(WRITE ${drive_file} "failing 44\n")
run_tool(0 "\n   3 194 0x0022 100   100   0 2C 00 00 00 00 00\n" "^$")
run_tool(0 "\ntemperature: 44 C [(]ATA attribute 194[)]\nhealth: failing\n  the drive reports that it is failing\n$" "^$")

# A system service's cached reading says how old it is; a drive gone or refused by policy.
file(WRITE ${drive_file} "cached 37 1500\n")
run_tool(0 "\ntemperature: 37 C [(]hwmon [^\n]*[.]drive, 25 min old[)]\nhealth: unknown [(]a temperature sensor tells nothing else[)]\n$" "^$")
file(WRITE ${drive_file} "gone\n")
run_tool(3 "\ntemperature: none [(]cannot open the drive: no such drive[)]\n$" "no such drive")
file(WRITE ${drive_file} "blocked\n")
run_tool(3 "\ntemperature: none [(]cannot open the drive: access refused by the system's device policy, even with administrator rights[)]\n$"
         "refused by the system's device policy")

file(WRITE ${drive_file} "notemp\n")
run_tool(0 "^${ata}${header}.*\n   4 199 [^\n]*\n" "^$")
run_tool(0 "\ntemperature: none [(]the drive lists neither attribute 194 nor 190[)]\nhealth: good\n$" "^$")

# An NVMe disk: the health log's fields by name, no attribute table.
file(WRITE ${drive_file} "nvme 50\n")
string(CONCAT nvme_report
  "^${device}model: Scripted NVMe disk\ntransport: nvme\n"
  "nvme health log:\n"
  "  critical warning: 0x00\n"
  "  composite temperature: 323 K [(]50 C[)]\n"
  "  available spare: 100 % [(]threshold 10 %[)]\n"
  "  percentage used: 3 %\n"
  "  power-on hours: 1234\n"
  "  power cycles: 56\n"
  "  unsafe shutdowns: 7\n"
  "  media errors: 0\n"
  "  data units read: 123456\n"
  "  data units written: 654321\n"
  "temperature: 50 C [(]NVMe health log[)]\n"
  "health: good\n$")
run_tool(0 "${nvme_report}" "^$")

# Denied, but the disk's sensor answers: a reading, and the refusal said.
file(WRITE ${drive_file} "sensor 36\n")
run_tool(0 "^${ata}access: the drive itself needs administrator rights / root or CAP_SYS_RAWIO; its temperature sensor is read instead\ntemperature: 36 C [(]hwmon [^\n]*[.]drive[)]\nhealth: unknown [(]a temperature sensor tells nothing else[)]\n$"
         "^$")

file(WRITE ${drive_file} "standby\n")
run_tool(2 "^${ata}temperature: none [(]the disk is in standby and was not woken[)]\n$"
         "PhysicalDrive0 is in standby; it was not woken to be asked\n$")

file(WRITE ${drive_file} "denied\n")
run_tool(3 "^${ata}temperature: none [(]cannot open the drive: needs administrator rights / root or CAP_SYS_RAWIO[)]\n$"
         "cannot open .*PhysicalDrive0: needs administrator rights")

file(WRITE ${drive_file} "none\n")
run_tool(2 "^${ata}temperature: none [(]the drive answered nothing[)]\n$"
         "opened but the drive answered nothing\n$")

# --list: one row per numbered drive under a header, columns as wide as their widest entry.
set(list_header "^drive  device +model +transport  temperature\n")
set(row0 "0      [^ ]*[.]drive  ")
foreach(case IN ITEMS
    "38|Scripted disk  ata        38 C [(]ATA attribute 194[)]"
    "airflow 41|Scripted disk  ata        41 C [(]ATA attribute 190[)]"
    "notemp|Scripted disk  ata        none [(]the drive lists neither attribute 194 nor 190[)]"
    "nvme 50|Scripted NVMe disk  nvme       50 C [(]NVMe log[)]"
    "sensor 36|Scripted disk  ata        36 C [(]hwmon[)]"
    "standby|Scripted disk  ata        none [(]standby, not woken[)]"
    "denied|Scripted disk  ata        none [(]cannot open: needs administrator rights / root or CAP_SYS_RAWIO[)]"
    "none|Scripted disk  ata        none [(]answered nothing[)]")
  string(REPLACE "|" ";" parts "${case}")
  list(GET parts 0 script)
  list(GET parts 1 row)
  file(WRITE ${drive_file} "${script}\n")
  run_tool(0 "${list_header}${row0}${row}\n$" "^$" --list)
endforeach()

# The list's row of a byte beyond the scale (a ';' in it would split the table above).
file(WRITE ${drive_file} "200\n")
run_tool(0 "${list_header}${row0}Scripted disk  ata        100 C [(]ATA attribute 194. raw byte 200, shown as 100[)]\n$"
         "^$" --list)

file(REMOVE ${drive_file})
run_tool(3 "${list_header}$" "no numbered drives\n$" --list)

# Windows without administrator rights: the source named, the rights said, each query listed.
set(limited "access: opened without administrator rights; only the queries every user may send were asked\nqueries:\n")
file(WRITE ${drive_file} "limited nvme 38\n")
run_tool(0 "^${device}model: Scripted NVMe disk\ntransport: nvme\n${limited}  NVMe log: answered 38 C\nnvme health log:\n.*\ntemperature: 38 C [(]NVMe health log, without administrator rights[)]\nhealth: good\n$"
         "^$")
file(WRITE ${drive_file} "limited predict 41\n")
run_tool(0 "^${ata}${limited}  power state: awake\n  predict-failure sector: answered the attribute table\n${header}.*\n   3 194 0x0022 100   100   0 29 00 00 00 00 00\n.*temperature: 41 C [(]predict-failure sector, attribute 194, without administrator rights[)]\nhealth: good\n$"
         "^$")
file(WRITE ${drive_file} "limited property 33\n")
run_tool(0 "^${ata}${limited}  power state: awake\n  predict-failure sector: refused: not supported by the driver [(]error 1[)]\n  storage temperature property: answered 33 C\ntemperature: 33 C [(]storage temperature property, without administrator rights[)]\nhealth: unknown [(]a temperature sensor tells nothing else[)]\n$"
         "^$")
file(WRITE ${drive_file} "limited none\n")
run_tool(2 "\ntemperature: none [(]without administrator rights; none answered: power state: awake; predict-failure sector: refused: not supported by the driver [(]error 1[)]; storage temperature property: refused: not supported by the driver [(]error 1[)][)]\n$"
         "PhysicalDrive0 opened without administrator rights, but no query answered a temperature; run as administrator to read the drive itself\n$")
foreach(case IN ITEMS
    "limited nvme 38|Scripted NVMe disk  nvme       38 C [(]NVMe log, without administrator rights[)]"
    "limited predict 41|Scripted disk  ata        41 C [(]predict-failure sector, attribute 194, without administrator rights[)]"
    "limited property 33|Scripted disk  ata        33 C [(]storage temperature property, without administrator rights[)]"
    "limited none|Scripted disk  ata        none [(]without administrator rights. none answered: power state: awake. [^\n]*storage temperature property: refused[^\n]*[)]")
  string(REPLACE "|" ";" parts "${case}")
  list(GET parts 0 script)
  list(GET parts 1 row)
  file(WRITE ${drive_file} "${script}\n")
  run_tool(0 "${list_header}${row0}${row}\n$" "^$" --list)
endforeach()
file(REMOVE ${drive_file})
