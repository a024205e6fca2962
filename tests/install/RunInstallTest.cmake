# cmake -DBUILD_DIR=... -DSOURCE_DIR=... -DCXX_COMPILER=... -DSANITIZE=ON|OFF -DHAVE_ESMKIT=ON|OFF -P this
# Installs the build into a scratch prefix, builds the consumer project against it
# and runs it; checks that the tools landed beside the package, that the private
# headers stayed behind and that the installed headers need nothing else.
set(WORK ${BUILD_DIR}/install-test)
file(REMOVE_RECURSE ${WORK})
set(PREFIX ${WORK}/prefix)

function(run)
  execute_process(COMMAND ${ARGV} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "failed (${status}): ${ARGV}\n${out}\n${err}")
  endif()
  set(RUN_OUTPUT "${out}" PARENT_SCOPE)
endfunction()

run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX})
foreach(tool esm2xml esmkit)
  if(tool STREQUAL "esmkit" AND NOT HAVE_ESMKIT)
    continue()
  endif()
  if(NOT EXISTS ${PREFIX}/bin/${tool})
    message(FATAL_ERROR "${tool} was not installed in ${PREFIX}/bin")
  endif()
endforeach()

set(INCLUDE_DIR ${PREFIX}/include/esmtools)
foreach(private support/LargeBlock.h support/SharedBlock.h support/SafeFile.h esm/core/EsmBytes.h
                esm/core/EsmFieldRows.h)
  if(EXISTS ${INCLUDE_DIR}/${private})
    message(FATAL_ERROR "${private} is private but was installed")
  endif()
endforeach()
# One source that includes every installed header: it compiles only if the public
# headers include nothing that was left behind.
file(GLOB_RECURSE headers RELATIVE ${INCLUDE_DIR} ${INCLUDE_DIR}/*.h)
list(LENGTH headers count)
if(count EQUAL 0)
  message(FATAL_ERROR "no header was installed in ${INCLUDE_DIR}")
endif()
set(includes "")
foreach(header ${headers})
  string(APPEND includes "#include \"${header}\"\n")
endforeach()
file(WRITE ${WORK}/all_headers.cpp "${includes}")

# A sanitizer build's library needs the sanitizer runtime in whatever links it.
set(flags "")
if(SANITIZE)
  set(flags "-fsanitize=address,undefined")
endif()
run(${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${WORK}/build -G Ninja -DCMAKE_PREFIX_PATH=${PREFIX}
    -DCMAKE_CXX_COMPILER=${CXX_COMPILER} -DCMAKE_CXX_FLAGS=${flags} -DCMAKE_EXE_LINKER_FLAGS=${flags}
    -DALL_HEADERS=${WORK}/all_headers.cpp)
run(${CMAKE_COMMAND} --build ${WORK}/build)
run(${WORK}/build/consumer ${WORK}/consumer.esp)
if(NOT RUN_OUTPUT STREQUAL "consumer_blade 2.50 chop 7\nconsumer_blade\nconsumer_axe\n")
  message(FATAL_ERROR "unexpected consumer output: '${RUN_OUTPUT}'")
endif()
file(REMOVE_RECURSE ${WORK})
