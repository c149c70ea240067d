# plinq_embed(<target> <symbol> <file>): links the file's bytes into <target> as
#   extern "C" const unsigned char <symbol>[]; extern "C" const unsigned char <symbol>_end[];
# through an assembler .incbin, so nothing is read from disk at run time.
function(plinq_embed target symbol file)
  get_filename_component(abs "${file}" ABSOLUTE)
  set(out "${CMAKE_CURRENT_BINARY_DIR}/embed_${symbol}.S")
  if(WIN32)
    # PE/COFF: read-only data lives in .rdata, and there is no stack note.
    set(section "    .section .rdata,\"dr\"\n")
    set(stack_note "")
  else()
    set(section "    .section .rodata\n")
    # ELF: the bytes need no executable stack.
    set(stack_note "    .section .note.GNU-stack,\"\",@progbits\n")
  endif()
  file(WRITE "${out}.in"
    "${section}"
    "    .global ${symbol}\n    .global ${symbol}_end\n"
    "    .balign 16\n${symbol}:\n    .incbin \"${abs}\"\n${symbol}_end:\n    .byte 0\n"
    "${stack_note}")
  configure_file("${out}.in" "${out}" COPYONLY)
  set_source_files_properties("${out}" PROPERTIES OBJECT_DEPENDS "${abs}")
  target_sources(${target} PRIVATE "${out}")
endfunction()
