# SHA-256 over the sorted list of source files (path and content digest of each).
# Writes OUT only when the digest changed, so an unchanged tree relinks nothing.
file(GLOB_RECURSE files RELATIVE ${ROOT}
  ${ROOT}/src/*.cpp ${ROOT}/src/*.hpp
  ${ROOT}/lib/*.cpp ${ROOT}/lib/*.hpp ${ROOT}/lib/*.json ${ROOT}/lib/*.txt
  ${ROOT}/grammars/package-lock.json ${ROOT}/grammars/*.json
  ${ROOT}/CMakeLists.txt ${ROOT}/cmake/*.cmake)
list(SORT files)
set(manifest "")
foreach(f IN LISTS files)
  file(SHA256 ${ROOT}/${f} h)
  string(APPEND manifest "${f}\t${h}\n")
endforeach()
string(SHA256 digest "${manifest}")
set(content "// Generated at build time; do not edit.\nnamespace build_info {\nextern const char SOURCE_DIGEST[] = \"${digest}\";\n}\n")
if(EXISTS ${OUT})
  file(READ ${OUT} old)
  if(old STREQUAL content)
    return()
  endif()
endif()
file(WRITE ${OUT} "${content}")
