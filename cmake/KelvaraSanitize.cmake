# KELVARA_SANITIZE: address and undefined-behaviour checks for every target.
if(KELVARA_SANITIZE)
    # GCC's `undefined` leaves out float-cast-overflow; name it so float-to-int overflow is caught
    add_compile_options(-fsanitize=address,undefined,float-cast-overflow -fno-omit-frame-pointer -fno-sanitize-recover=all)
    add_link_options(-fsanitize=address,undefined,float-cast-overflow)
endif()
