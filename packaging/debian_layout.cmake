# Turns the staged install tree into Debian's layout: manual page and changelog compressed, the licence as
# copyright, the binary without the notes Debian strips.
function(gzip_into source target)
  execute_process(COMMAND gzip -9 -n -c ${source} OUTPUT_FILE ${target} RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "gzip failed on ${source}")
  endif()
endfunction()

set(man_page "${VORTANE_STAGE}/${VORTANE_MANDIR}/man1/vortane.1")
gzip_into(${man_page} ${man_page}.gz)
file(REMOVE ${man_page})

set(doc "${VORTANE_STAGE}/${VORTANE_DOCDIR}")
gzip_into(${VORTANE_CHANGELOG} ${doc}/changelog.Debian.gz)
file(REMOVE ${doc}/LICENSE)
configure_file(${VORTANE_COPYRIGHT} ${doc}/copyright COPYONLY)

set(overrides "${VORTANE_STAGE}/share/lintian/overrides")
file(MAKE_DIRECTORY ${overrides})
configure_file(${VORTANE_OVERRIDES} ${overrides}/vortane COPYONLY)

execute_process(COMMAND ${VORTANE_STRIP} --remove-section=.comment --remove-section=.note
                        "${VORTANE_STAGE}/bin/vortane" RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "strip failed on vortane")
endif()
