// Reading the stub and its settings, finding and filling the web-address slot.
#include "stub_image.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string_view>

#include "archive/format/zip_records.h"
#include "platform/little_endian.h"
#include "platform/web_address.h"
#include "pack_error.h"
#include "sha256.h"

namespace {

// These eight characters are the 8 that kUrlMax subtracts from the slot size; the two must change
// together.
constexpr std::string_view kUrlMarker = "THE_URL:";
// The verifier: the marker, the salt in hexadecimal, ":", the digest.
constexpr std::string_view kVerifierMarker = "PASSWORD_SHA256:";
// A SHA-256 digest is 32 bytes, hence 64 hexadecimal digits.
constexpr size_t kDigestDigits = 64;
constexpr size_t kMaxSaltDigits = 64;

bool Printable(uint8_t c) { return c >= 32 && c < 127; }

// A slot is the marker, printable text, then NULs to 100 bytes. Other copies
// of the marker (in code that reads the slot, say) are not laid out so and
// are passed by.
bool IsSlot(const std::vector<uint8_t>& bytes, size_t at) {
    // The position comes from FindAll and lies inside the bytes, so the subtraction cannot wrap.
    // After this test the whole slot can be read.
    if (bytes.size() - at < kUrlSlotSize) return false;
    size_t i = at + kUrlMarker.size();
    const size_t end = at + kUrlSlotSize;
    while (i < end && bytes[i] != 0) {
        if (!Printable(bytes[i])) return false;
        ++i;
    }
    // After the first NUL nothing but NULs may follow. A 20-character address takes offsets 8 to
    // 27 and leaves 28 to 99 zero. An empty address passes, and so does one that fills all 92
    // characters, where the range left to test is empty.
    return std::all_of(bytes.begin() + static_cast<std::ptrdiff_t>(i), bytes.begin() + static_cast<std::ptrdiff_t>(end),
                       [](uint8_t c) { return c == 0; });
}

// Upper case is refused because StubHoldsPassword compares the digest as text with the lower-case
// result of Sha256Hex.
bool IsHexDigit(uint8_t c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

// Reads the verifier at the marker: false when the bytes there are not laid
// out as one.
bool ReadVerifier(const std::vector<uint8_t>& bytes, size_t at, TStub& stub) {
    size_t i = at + kVerifierMarker.size();
    std::string salt;
    while (i < bytes.size() && IsHexDigit(bytes[i]) && salt.size() <= kMaxSaltDigits) salt += static_cast<char>(bytes[i++]);
    // The loop above may take a 65th digit, which is how a salt that is too long is told from one
    // of exactly 64.
    if (salt.empty() || salt.size() > kMaxSaltDigits || i >= bytes.size() || bytes[i] != ':') return false;
    ++i;
    // The digest must be followed by a NUL, so 65 bytes are needed from here.
    if (bytes.size() - i < kDigestDigits + 1) return false;
    std::string digest(bytes.begin() + static_cast<std::ptrdiff_t>(i),
                       bytes.begin() + static_cast<std::ptrdiff_t>(i + kDigestDigits));
    if (!std::all_of(digest.begin(), digest.end(), [](char c) { return IsHexDigit(static_cast<uint8_t>(c)); }) ||
        bytes[i + kDigestDigits] != 0)
        return false;
    // The stub is changed only once the whole layout has matched, so a stray copy of the marker
    // cannot spoil a verifier read earlier.
    stub.VerifierSalt = salt;
    stub.VerifierDigest = digest;
    return true;
}

// Every position of the text in the bytes.
std::vector<size_t> FindAll(const std::vector<uint8_t>& bytes, std::string_view text) {
    std::vector<size_t> found;
    // The search resumes one byte after each hit and ends when std::search returns the end.
    for (auto it = bytes.begin(); (it = std::search(it, bytes.end(), text.begin(), text.end())) != bytes.end(); ++it)
        found.push_back(static_cast<size_t>(it - bytes.begin()));
    return found;
}

// A position too near the end gives 0 instead of reading past it. HasCertificateTable relies on
// this: 0 is no PE signature and stands for an empty table.
uint32_t LE32At(const std::vector<uint8_t>& bytes, size_t at) {
    return bytes.size() >= 4 && at <= bytes.size() - 4 ? GetLE32(bytes.data() + at) : 0;
}

// True when the PE file's certificate table (data directory 4) is not empty.
bool HasCertificateTable(const std::vector<uint8_t>& bytes) {
    // The field at 0x3C holds the offset of the PE header. ReadStub has checked only for "MZ", so
    // the signature still has to be tested.
    const uint32_t pe = LE32At(bytes, 0x3C);
    if (LE32At(bytes, pe) != 0x00004550u) return false;  // "PE\0\0"
    // The optional header follows the 4-byte signature and the 20-byte file header.
    const size_t optional = static_cast<size_t>(pe) + 24;
    if (bytes.size() < optional + 2) return false;
    const uint16_t magic = GetLE16(bytes.data() + optional);
    const size_t directories = optional + (magic == 0x20B ? 112 : 96);  // PE32+ or PE32
    // Each directory entry is 8 bytes, an address and then a size, so this reads the size in entry
    // 4. In a PE32+ file it lies 112 + 32 + 4 = 148 bytes into the optional header.
    return LE32At(bytes, directories + 4 * 8 + 4) != 0;
}

}  // namespace

std::map<std::string, std::string> ReadBuildSettings(const std::string& buildDir) {
    const std::string path = buildDir + "/installer.settings";
    std::ifstream in(path, std::ios::binary);
    if (!in) throw EPackError(path + ": no build settings here; build the installer target first");
    std::map<std::string, std::string> settings;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const size_t equals = line.find('=');
        // The first "=" splits the line, so a value may hold more of them: password=a=b gives
        // "a=b". Lines without one are ignored, and a repeated key keeps its last value.
        if (equals != std::string::npos) settings[line.substr(0, equals)] = line.substr(equals + 1);
    }
    return settings;
}

TStub ReadStub(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw EPackError(path + ": cannot open the stub");
    TStub stub;
    stub.Bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (stub.Bytes.size() < 2 || stub.Bytes[0] != 'M' || stub.Bytes[1] != 'Z')
        throw EPackError(path + " is not a Windows executable");

    std::vector<size_t> slots;
    // Only copies laid out as a slot count, since the bare marker text may occur elsewhere in the
    // executable.
    for (size_t at : FindAll(stub.Bytes, kUrlMarker))
        if (IsSlot(stub.Bytes, at)) slots.push_back(at);
    if (slots.empty())
        throw EPackError(path + " has no THE_URL: slot; is it an installer stub of this project?");
    if (slots.size() > 1) throw EPackError(path + " has more than one THE_URL: slot; refusing to guess");
    stub.SlotOffset = slots.front();

    int verifiers = 0;
    // A second verifier would overwrite the first in the stub, but the count below then refuses
    // the file.
    for (size_t at : FindAll(stub.Bytes, kVerifierMarker)) verifiers += ReadVerifier(stub.Bytes, at, stub) ? 1 : 0;
    if (verifiers == 0)
        throw EPackError(path + " carries no password verifier (PASSWORD_SHA256:); is it an installer stub of this "
                                "project, built by this version?");
    if (verifiers > 1) throw EPackError(path + " carries more than one password verifier; refusing to guess");

    // A bare stub holds no end-record signature (the reader builds it at run
    // time): one here means an archive is attached already.
    uint8_t signature[4];
    // The signature is laid out low byte first, as it stands in an archive file.
    for (int i = 0; i < 4; ++i) signature[i] = static_cast<uint8_t>(EndRecordSignature() >> (8 * i));
    if (std::search(stub.Bytes.begin(), stub.Bytes.end(), signature, signature + 4) != stub.Bytes.end())
        throw EPackError(path + " carries an archive already; give the bare stub (installer.exe of a build tree)");
    stub.Signed = HasCertificateTable(stub.Bytes);
    return stub;
}

bool StubHoldsPassword(const TStub& stub, const std::string& password) {
    // The salt is hashed as its hexadecimal text, not as the bytes those digits encode.
    return Sha256Hex(stub.VerifierSalt + password) == stub.VerifierDigest;
}

// The stub must come from ReadStub, which sets SlotOffset and ensures 100 bytes there. All checks
// run before the first write, so a refused address leaves the stub unchanged.
void PatchWebAddress(TStub& stub, const std::string& address) {
    if (address.size() > kUrlMax)
        throw EPackError("the web address is " + std::to_string(address.size()) +
                         " characters long; the slot holds at most " + std::to_string(kUrlMax));
    for (char c : address)
        if (!Printable(static_cast<uint8_t>(c))) throw EPackError("the web address must be printable ASCII");
    if (!IsOpenableAddress(address))
        throw EPackError("the web address \"" + address +
                         "\" is not an http://, https:// or mailto: address; the banner opens nothing else");
    uint8_t* slot = stub.Bytes.data() + stub.SlotOffset;
    // Clearing the whole slot removes the tail of a longer old address, but it wipes the marker
    // too, which is therefore written again.
    std::fill(slot, slot + kUrlSlotSize, 0);
    std::copy(kUrlMarker.begin(), kUrlMarker.end(), slot);
    std::copy(address.begin(), address.end(), slot + kUrlMarker.size());
}
