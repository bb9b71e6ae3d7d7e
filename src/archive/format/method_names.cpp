// The registered compression methods by number, as the ZIP format lists them.
#include "archive/format/method_names.h"

#include "archive/format/zip_records.h"

namespace {

// Turns a compression method number into words for messages. A fixed table pairs numbers with
// names, a lookup walks it row by row, and the message builder puts the name it finds in brackets
// behind the number.
struct TMethodName {
    uint16_t method;
    const char* name;
};

constexpr TMethodName kMethodNames[] = {
    {0, "stored"},         {1, "shrunk"},        {2, "reduced"},          {3, "reduced"},
    {4, "reduced"},        {5, "reduced"},       {6, "imploded"},         {7, "tokenized"},
    {8, "deflated"},       {9, "Deflate64"},     {10, "PKWARE DCL imploded"}, {12, "bzip2"},
    {14, "LZMA"},          {16, "IBM z/OS CMPSC"}, {18, "IBM TERSE"},     {19, "IBM LZ77 z"},
    {20, "Zstandard"},     {93, "Zstandard"},    {94, "MP3"},             {95, "XZ"},
    {96, "JPEG"},          {97, "WavPack"},      {98, "PPMd"},            {kMethodAes, "AES"},
};

}  // namespace

std::string CompressionMethodName(uint16_t method) {
    for (const TMethodName& row : kMethodNames)
        if (row.method == method) return row.name;
    return {};
}

std::string UnsupportedMethodText(uint16_t method) {
    // Tested before the lookup because the table has an AES row too, which would otherwise yield
    // the general wording.
    if (method == kMethodAes) return "AES encryption is not supported";
    const std::string name = CompressionMethodName(method);
    // Method 11 has no row, so its text ends after the number.
    return "unsupported compression method " + std::to_string(method) + (name.empty() ? "" : " (" + name + ")");
}
