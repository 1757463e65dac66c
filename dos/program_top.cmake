# Writes the stub's include file that says how far up the program reaches: its stack top (__stack_top).
#
# Run as: cmake -DNM=... -DELF=... -DOUT=... -P program_top.cmake
execute_process(COMMAND ${NM} ${ELF} OUTPUT_VARIABLE symbols COMMAND_ERROR_IS_FATAL ANY)
if(NOT symbols MATCHES "([0-9a-fA-F]+) [A-Za-z] __stack_top\n")
  message(FATAL_ERROR "no __stack_top in ${ELF}")
endif()
file(WRITE ${OUT} "; Written by program_top.cmake for ${ELF}\nPROGRAM_TOP equ 0x${CMAKE_MATCH_1}\n")
