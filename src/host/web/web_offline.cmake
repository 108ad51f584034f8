# Run at build time (cmake -P): writes the service worker from its template,
# with the build's name for its cache and the list of files it keeps. The
# name is the version and a hash of the files' contents: a build that changes
# any of them is a new worker, one that changes none is the same bytes, and
# the browser keeps what it has.
#   -DSITE=DIR -DFILES=a;b;c -DVERSION=1.5.0 -DTEMPLATE=in.js -DOUTPUT=out.js
set(hashes "")
set(MARLOVEX_OFFLINE_FILES "")
foreach(name IN LISTS FILES)
  if(NOT EXISTS ${SITE}/${name})
    message(FATAL_ERROR "the site has no ${name} to keep offline")
  endif()
  file(SHA256 ${SITE}/${name} hash)
  string(APPEND hashes "${name} ${hash}\n")
  string(APPEND MARLOVEX_OFFLINE_FILES "\n  \"${name}\",")
endforeach()
string(SHA256 build "${hashes}")
string(SUBSTRING ${build} 0 16 build)
set(MARLOVEX_OFFLINE_BUILD "${VERSION}-${build}")
# Written beside and renamed over the old one: a worker is never half-written.
configure_file(${TEMPLATE} ${OUTPUT}.tmp @ONLY)
file(RENAME ${OUTPUT}.tmp ${OUTPUT})
