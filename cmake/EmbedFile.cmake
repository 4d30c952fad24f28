# kelvara_embed_file(<target> <file> <name> <symbol>): links the bytes of <file> into <target>
# as `const unsigned char <symbol>[]` with `<symbol>_size`, and registers them under <name>
# with the platform's embedded-file table before main() runs.
function(kelvara_embed_file target file name symbol)
    set(out ${CMAKE_CURRENT_BINARY_DIR}/embedded_${symbol}.cpp)
    add_custom_command(
        OUTPUT ${out}
        COMMAND ${CMAKE_COMMAND} -DINPUT=${file} -DOUTPUT=${out} -DNAME=${name} -DSYMBOL=${symbol}
                -P ${PROJECT_SOURCE_DIR}/cmake/EmbedFileRun.cmake
        DEPENDS ${file} ${PROJECT_SOURCE_DIR}/cmake/EmbedFileRun.cmake
        COMMENT "Embedding ${name}"
        VERBATIM)
    target_sources(${target} PRIVATE ${out})
endfunction()
