// SHA-256 (FIPS 180-4) of a byte string, as lower-case hexadecimal: the
// packer checks a password against the verifier a stub carries with it.
#pragma once

#include <string>
#include <string_view>

std::string Sha256Hex(std::string_view data);
