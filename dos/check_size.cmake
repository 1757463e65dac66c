# Fails the build when VORTANE.COM outgrows its budget; run as cmake -DFILE=... -DLIMIT=... -P check_size.cmake.
file(SIZE ${FILE} size)
if(size GREATER LIMIT)
  message(FATAL_ERROR "${FILE} is ${size} bytes, more than its budget of ${LIMIT}")
endif()
message(STATUS "${FILE}: ${size} bytes of ${LIMIT}")
