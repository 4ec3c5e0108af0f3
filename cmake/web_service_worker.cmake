# Writes the site's sw.js from its template (cmake -DSITE=DIR -DTEMPLATE=FILE -DFILES=a;b;...
# -P web_service_worker.cmake): the files it keeps, and a cache name made of their contents, so
# that a rebuilt site is a new cache. The file changes only when the site does.
set(listed "'./'")
set(contents "")
foreach(file ${FILES})
  file(SHA256 ${SITE}/${file} sum)
  string(APPEND contents "${file} ${sum}\n")
  string(APPEND listed ", '${file}'")
endforeach()
string(SHA256 hash "${contents}")
string(SUBSTRING ${hash} 0 16 JEWELWELL_SITE_HASH)
set(JEWELWELL_SITE_FILES "${listed}")
configure_file(${TEMPLATE} ${SITE}/sw.js @ONLY)
