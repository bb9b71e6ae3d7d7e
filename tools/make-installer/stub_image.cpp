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

namespace {

constexpr std::string_view kUrlMarker = "THE_URL:";

bool Printable(uint8_t c) { return c >= 32 && c < 127; }

// A slot is the marker, printable text, then NULs to 100 bytes. Other copies
// of the marker (in code that reads the slot, say) are not laid out so and
// are passed by.
bool IsSlot(const std::vector<uint8_t>& bytes, size_t at) {
    if (bytes.size() - at < kUrlSlotSize) return false;
    size_t i = at + kUrlMarker.size();
    const size_t end = at + kUrlSlotSize;
    while (i < end && bytes[i] != 0) {
        if (!Printable(bytes[i])) return false;
        ++i;
    }
    return std::all_of(bytes.begin() + static_cast<std::ptrdiff_t>(i), bytes.begin() + static_cast<std::ptrdiff_t>(end),
                       [](uint8_t c) { return c == 0; });
}

uint32_t LE32At(const std::vector<uint8_t>& bytes, size_t at) {
    return bytes.size() >= 4 && at <= bytes.size() - 4 ? GetLE32(bytes.data() + at) : 0;
}

// True when the PE file's certificate table (data directory 4) is not empty.
bool HasCertificateTable(const std::vector<uint8_t>& bytes) {
    const uint32_t pe = LE32At(bytes, 0x3C);
    if (LE32At(bytes, pe) != 0x00004550u) return false;  // "PE\0\0"
    const size_t optional = static_cast<size_t>(pe) + 24;
    if (bytes.size() < optional + 2) return false;
    const uint16_t magic = GetLE16(bytes.data() + optional);
    const size_t directories = optional + (magic == 0x20B ? 112 : 96);  // PE32+ or PE32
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
    const auto marker = kUrlMarker;
    for (auto it = stub.Bytes.begin();
         (it = std::search(it, stub.Bytes.end(), marker.begin(), marker.end())) != stub.Bytes.end(); ++it) {
        const size_t at = static_cast<size_t>(it - stub.Bytes.begin());
        if (IsSlot(stub.Bytes, at)) slots.push_back(at);
    }
    if (slots.empty())
        throw EPackError(path + " has no THE_URL: slot; is it an installer stub of this project?");
    if (slots.size() > 1) throw EPackError(path + " has more than one THE_URL: slot; refusing to guess");
    stub.SlotOffset = slots.front();

    // A bare stub holds no end-record signature (the reader builds it at run
    // time): one here means an archive is attached already.
    uint8_t signature[4];
    for (int i = 0; i < 4; ++i) signature[i] = static_cast<uint8_t>(EndRecordSignature() >> (8 * i));
    if (std::search(stub.Bytes.begin(), stub.Bytes.end(), signature, signature + 4) != stub.Bytes.end())
        throw EPackError(path + " carries an archive already; give the bare stub (installer.exe of a build tree)");
    stub.Signed = HasCertificateTable(stub.Bytes);
    return stub;
}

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
    std::fill(slot, slot + kUrlSlotSize, 0);
    std::copy(kUrlMarker.begin(), kUrlMarker.end(), slot);
    std::copy(address.begin(), address.end(), slot + kUrlMarker.size());
}
