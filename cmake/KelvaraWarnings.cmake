# kelvara_warnings(<target>): the warning set every target of ours builds with.
function(kelvara_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wfloat-conversion)
    # results must not change with the compiler's choice of fused multiply-add
    target_compile_options(${target} PRIVATE -ffp-contract=off)
    if(KELVARA_WERROR)
        target_compile_options(${target} PRIVATE -Werror)
    endif()
endfunction()
