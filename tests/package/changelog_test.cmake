# cmake/changelog.cmake against changelogs written here: the top entry gives the version and
# date, every entry becomes a <release>, newest first, with its items as text; a changelog
# that is not in Debian's format stops with its file and line.
#   cmake -DWORK=DIR -P tests/package/changelog_test.cmake
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/changelog.cmake)

# Called again by itself with READ=FILE: only reads FILE, for the cases that must stop.
if(DEFINED READ)
  jewelwell_read_changelog(${READ})
  return()
endif()

set(failures 0)
function(expect what got wanted)
  if(NOT got STREQUAL wanted)
    message(SEND_ERROR "${what}:\n got:    '${got}'\n wanted: '${wanted}'")
  endif()
endfunction()

file(MAKE_DIRECTORY ${WORK})
set(two ${WORK}/two)
file(WRITE ${two} [=[jewelwell (1.1.0) unstable; urgency=medium

  * Items may hold [brackets]; semicolons, a back\slash, & and <tags>,
    continued on the next line.
  * A second item.

 -- A Packager <packager@example.invalid>  Fri, 5 Jan 2027 09:30:00 +0100

jewelwell (1.0.0) unstable; urgency=medium

  * First release.

 -- A Packager <packager@example.invalid>  Tue, 22 Dec 2026 12:00:00 +0000
]=])
jewelwell_read_changelog(${two})
expect("version" "${JEWELWELL_CHANGELOG_VERSION}" "1.1.0")
expect("date" "${JEWELWELL_RELEASE_DATE}" "2027-01-05")
expect("releases" "${JEWELWELL_RELEASES_XML}" [=[    <release version="1.1.0" date="2027-01-05">
      <description>
        <ul>
          <li>Items may hold [brackets]; semicolons, a back\slash, &amp; and &lt;tags&gt;, continued on the next line.</li>
          <li>A second item.</li>
        </ul>
      </description>
    </release>
    <release version="1.0.0" date="2026-12-22">
      <description>
        <ul>
          <li>First release.</li>
        </ul>
      </description>
    </release>]=])

# Each broken changelog, and the message it must stop with (% stands for a semicolon, which
# would split the list).
set(header "jewelwell (1.0.0) unstable% urgency=medium\n\n  * An item.\n\n")
set(trailer " -- A Packager <packager@example.invalid>  Tue, 22 Dec 2026 12:00:00 +0000\n")
set(cases
  "no-trailer|${header}|no-trailer:1: the entry of 1.0.0 has no trailer line"
  "revision|jewelwell (1.0.0-1) unstable% urgency=medium\n\n${trailer}|revision:1: version '1.0.0-1' is not numbers with dots"
  "twice|${header}${trailer}\n${header}${trailer}|twice:7: version 1.0.0 has an entry already"
  "bad-date|${header} -- A Packager <packager@example.invalid>  22 Dec 2026\n|bad-date:5: the trailer line is not"
  "month|${header} -- A Packager <p@example.invalid>  Tue, 22 Dez 2026 12:00:00 +0000\n|month:5: no month 'Dez'"
  "empty|\n|empty:1: no entry")
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" parts "${case}")
  list(GET parts 0 name)
  list(GET parts 1 text)
  list(GET parts 2 message)
  string(REPLACE "%" ";" text "${text}")
  file(WRITE ${WORK}/${name} "${text}")
  execute_process(COMMAND ${CMAKE_COMMAND} -DREAD=${WORK}/${name} -P ${CMAKE_CURRENT_LIST_FILE}
    RESULT_VARIABLE code ERROR_VARIABLE error)
  string(REPLACE "\n" " " error "${error}")
  string(REGEX REPLACE " +" " " error "${error}")
  string(FIND "${error}" "${WORK}/${message}" at)
  if(code EQUAL 0 OR at LESS 0)
    message(SEND_ERROR "${name}: exit code ${code}, wanted an error '${message}'; got: ${error}")
  endif()
endforeach()
