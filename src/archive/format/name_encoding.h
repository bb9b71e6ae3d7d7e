// How a stored entry name becomes the program's name for it. Inside the
// program every entry name is UTF-8: the catalogue and the batch extractor
// both hand out names decoded here, and the file layer writes them as they
// are. The stored bytes may be in one of three encodings:
// - UTF-8, when general-purpose bit 11 is set;
// - UTF-8 in an Info-ZIP Unicode Path extra field (0x7075) that stands beside
//   the stored name, trusted only while its CRC-32 of the stored name matches
//   (a tool that renamed the entry without knowing the field left it stale);
// - otherwise a code page: the OEM one for names from a DOS-family host (host
//   byte 0, as DOS and Windows archivers write), else whatever the writer
//   used, taken as UTF-8 when it reads as UTF-8 and as the ANSI code page
//   when not.
// Whatever the source, the result is well-formed UTF-8: a byte that starts no
// valid sequence becomes U+FFFD, so every check on names sees the characters
// the file system will get.
#pragma once

#include <cstdint>
#include <string>

// The Info-ZIP Unicode Path extra field.
inline constexpr uint16_t kUnicodePathExtraTag = 0x7075;

// stored: the header's name bytes; flags: its general-purpose flags; extra:
// the extra field of the same header; oemOrigin: the name is in the OEM code
// page when neither UTF-8 form applies.
std::string DecodeEntryName(const std::string& stored, uint16_t flags, const std::string& extra, bool oemOrigin);

// True when a central header's version-made-by names a DOS-family host (host
// byte 0), whose archivers store names in the OEM code page.
inline bool MadeByDosHost(uint16_t versionMadeBy) { return (versionMadeBy >> 8) == 0; }
