# Script half of kelvara_embed_file: writes a .cpp holding the file's bytes.
file(READ ${INPUT} hex HEX)
string(LENGTH "${hex}" hexlen)
math(EXPR size "${hexlen} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "((0x[0-9a-f][0-9a-f],){16})" "\\1\n    " bytes "${bytes}")
file(WRITE ${OUTPUT}
"// Generated from ${INPUT}; do not edit.
#include <cstddef>
#include <kelvara/platform/embedded.hpp>

extern const unsigned char ${SYMBOL}[];
extern const std::size_t ${SYMBOL}_size;
const unsigned char ${SYMBOL}[] = {
    ${bytes}
};
const std::size_t ${SYMBOL}_size = ${size};

namespace {
// Registered before main() runs, so the image loader can open the file by name.
const bool registered_${SYMBOL} = kelvara::platform::registerEmbeddedFile(\"${NAME}\", ${SYMBOL}, ${SYMBOL}_size);
}  // namespace
")
