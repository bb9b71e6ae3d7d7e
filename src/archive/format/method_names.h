// What a member's compression method is called, for the words said about a
// member that neither archive face decodes.
#pragma once

#include <cstdint>
#include <string>

// The name of a registered compression method ("bzip2", "LZMA"), or an empty
// text for a number without one.
std::string CompressionMethodName(uint16_t method);

// The words for a member this reader does not decode: "AES encryption is not
// supported" for AES, else "unsupported compression method 12 (bzip2)", the
// name left out for a number without one.
std::string UnsupportedMethodText(uint16_t method);
