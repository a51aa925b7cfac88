# Writes the bytes of IN as a C++ array named ID into the header OUT.
file(READ ${IN} hex HEX)
string(LENGTH "${hex}" n)
math(EXPR size "${n} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," body "${hex}")
file(WRITE ${OUT} "#pragma once\n#include <cstddef>\ninline constexpr unsigned char ${ID}[${size}] = {${body}};\ninline constexpr std::size_t ${ID}_size = ${size};\n")
