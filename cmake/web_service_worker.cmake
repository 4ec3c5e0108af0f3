# Writes the site's sw.js from its template (cmake -DSITE=DIR -DWORK=DIR -DTEMPLATE=FILE
# -DFILES=a;b;... -DMINIFY=command -P web_service_worker.cmake): the files it keeps, each with the
# SHA-256 of its bytes, which the offline copy checks, and a cache name made of them, so that a
# rebuilt site is a new cache. The file changes only when the site does.
set(listed "")
set(contents "")
foreach(file ${FILES})
  file(SHA256 ${SITE}/${file} sum)
  string(APPEND contents "${file} ${sum}\n")
  # The site's root is its index.html, and comes first: the page was opened by it.
  if(file STREQUAL "index.html")
    string(APPEND listed "\n  './': '${sum}',")
  endif()
  string(APPEND listed "\n  '${file}': '${sum}',")
endforeach()
string(SHA256 hash "${contents}")
string(SUBSTRING ${hash} 0 16 JEWELWELL_SITE_HASH)
set(JEWELWELL_SITE_FILES "${listed}\n")
# Minified as the page's scripts are (MINIFY: the command), and written only when it changes.
configure_file(${TEMPLATE} ${WORK}/sw.js @ONLY)
execute_process(COMMAND ${MINIFY} ${WORK}/sw.js --outfile=${WORK}/sw.min.js
  COMMAND_ERROR_IS_FATAL ANY)
file(COPY_FILE ${WORK}/sw.min.js ${SITE}/sw.js ONLY_IF_DIFFERENT)
