# Generates, from src/frame/exports.txt:
#   zef_impl.h    declarations of the implementations, zef::impl::<name>, with
#                 the exact types of the public prototypes
#   slots.cpp     the slot table: one function address per export, in list order
#   thunks.S      one entry per export that jumps through its slot
#   exports.map   the linker version script: these names global, the rest local
function(zef_generate_exports list_file out_dir)
  file(STRINGS "${list_file}" lines)
  set(names "")
  set(impls "")
  foreach(line IN LISTS lines)
    string(STRIP "${line}" line)
    if(line STREQUAL "" OR line MATCHES "^#")
      continue()
    endif()
    if(line MATCHES "^([A-Za-z0-9_]+)[ \t]*=[ \t]*([A-Za-z0-9_]+)$")
      list(APPEND names "${CMAKE_MATCH_1}")
      list(APPEND impls "${CMAKE_MATCH_2}")
    elseif(line MATCHES "^([A-Za-z0-9_]+)$")
      list(APPEND names "${CMAKE_MATCH_1}")
      list(APPEND impls "${CMAKE_MATCH_1}")
    else()
      message(FATAL_ERROR "${list_file}: cannot read line '${line}'")
    endif()
  endforeach()

  set(decls "")
  set(slots "")
  set(thunks "")
  set(map "")
  set(index 0)
  foreach(name impl IN ZIP_LISTS names impls)
    if(name STREQUAL impl)
      string(APPEND decls "decltype(::${name}) ${name};\n")
    endif()
    string(APPEND slots "    reinterpret_cast<const void*>(&zef::impl::${impl}),\n")
    string(APPEND thunks "ZEF_THUNK(${name}, ${index})\n")
    string(APPEND map "    ${name};\n")
    math(EXPR index "${index} + 1")
  endforeach()

  file(CONFIGURE OUTPUT "${out_dir}/zef_impl.h" CONTENT
"// Generated from src/frame/exports.txt; do not edit.
// The implementation behind every export, with the exact type of its public prototype.
#pragma once
#include \"zefch.h\"
namespace zef::impl {
${decls}}  // namespace zef::impl
" @ONLY)
  file(CONFIGURE OUTPUT "${out_dir}/slots.cpp" CONTENT
"// Generated from src/frame/exports.txt; do not edit.
// The export slot table: slot i holds the implementation of export ordinal i + 1.
#include \"zef_impl.h\"
extern \"C\" {
__attribute__((visibility(\"hidden\"))) extern const void* const zefSlotTable[${index}];
const void* const zefSlotTable[${index}] = {
${slots}};
__attribute__((visibility(\"hidden\"))) extern const int zefSlotCount;
const int zefSlotCount = ${index};
}
" @ONLY)
  file(CONFIGURE OUTPUT "${out_dir}/thunks.S" CONTENT
"// Generated from src/frame/exports.txt; do not edit.
// Each export is an entry that jumps through its slot, leaving the caller's
// arguments and return address untouched, so the implementation returns
// straight to the caller.
#include \"thunk.inc\"
${thunks}
" @ONLY)
  file(CONFIGURE OUTPUT "${out_dir}/exports.map" CONTENT
"{
  global:
${map}  local:
    *;
};
" @ONLY)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${list_file}")
endfunction()
