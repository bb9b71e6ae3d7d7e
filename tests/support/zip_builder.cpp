// In-memory ZIP writer for tests.
#include "support/zip_builder.h"

#include "archive/format/crc32.h"
#include "archive/decrypt/decrypt.h"

// Turns member descriptions into the bytes of a ZIP archive, appended front to back to one vector
// through little-endian writers. Build makes two passes over the members: the first writes local
// headers and data and records where each landed, the second writes the central directory from
// those positions and the stored sizes. The end records follow and point back at the directory.
// Member fields go out as given, without checks against the data, so a test can describe an
// inconsistent archive.
void Put16(Bytes& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

// Low half first, so 0x04034B50 comes out as the bytes 50 4B 03 04.
void Put32(Bytes& out, uint32_t v) {
    Put16(out, static_cast<uint16_t>(v));
    Put16(out, static_cast<uint16_t>(v >> 16));
}

void Put64(Bytes& out, uint64_t v) {
    Put32(out, static_cast<uint32_t>(v));
    Put32(out, static_cast<uint32_t>(v >> 32));
}

static void PutText(Bytes& out, const std::string& text) { out.insert(out.end(), text.begin(), text.end()); }

// The CRC and size are taken from data here and don't follow later edits. A caller can therefore
// swap in a 2-byte compressed stream and still declare an uncompressed size of 0.
ZipMember StoredMember(const std::string& name, const Bytes& data) {
    ZipMember m;
    m.name = name;
    m.data = data;
    m.crc = Crc32Of(data.data(), data.size());
    m.uncompressedSize = static_cast<uint32_t>(data.size());
    return m;
}

Bytes EncryptTraditional(const Bytes& plain, const std::string& password, uint32_t checkValue) {
    TZipKeys keys;
    keys.Setup(password);
    Bytes header(kEncryptionHeaderSize);
    // A fixed pattern (11, 48, 85, ...) instead of random bytes keeps the output the same on every
    // run.
    for (size_t i = 0; i < header.size(); ++i) header[i] = static_cast<uint8_t>(i * 37 + 11);
    header.back() = static_cast<uint8_t>(checkValue >> 24);
    Bytes out;
    auto encrypt = [&](uint8_t p) {
        // The stream byte must be taken before the keys are updated with the plain byte. The
        // header goes through the same keys first, so the data's encryption depends on it.
        out.push_back(p ^ keys.StreamByte());
        keys.Update(p);
    };
    for (uint8_t b : header) encrypt(b);
    for (uint8_t b : plain) encrypt(b);
    return out;
}

Bytes ZipBuilder::Build() const {
    Bytes out = prefix_;
    // What the offsets count from.
    const uint32_t origin = unadjusted_ ? static_cast<uint32_t>(prefix_.size()) : 0;
    // Build can run more than once on the same builder; old positions must not pile up.
    localOffsets.clear();
    std::vector<Bytes> stored;
    for (const ZipMember& m : members_) {
        Bytes data = m.data;
        uint16_t flags = static_cast<uint16_t>(m.flags | (m.descriptor ? 8 : 0));
        if (!m.password.empty()) {
            // With bit 3 set the check byte comes from the time: 0x6000 becomes 0x60000000, whose
            // high byte is 0x60. Otherwise it is the CRC's high byte.
            const uint32_t check = (flags & 8) ? static_cast<uint32_t>(m.time) << 16 : m.crc;
            data = EncryptTraditional(data, m.password, check);
            flags |= 1;
        }
        localOffsets.push_back(static_cast<uint32_t>(out.size()));
        Put32(out, 0x04034B50);
        Put16(out, m.versionNeeded);
        Put16(out, flags);
        Put16(out, m.method);
        Put16(out, m.time);
        Put16(out, m.date);
        Put32(out, m.descriptor ? 0 : m.crc);
        Put32(out, m.descriptor ? 0 : static_cast<uint32_t>(data.size()));
        Put32(out, m.descriptor ? 0 : m.uncompressedSize);
        Put16(out, static_cast<uint16_t>(m.name.size()));
        Put16(out, static_cast<uint16_t>(m.extra.size()));
        PutText(out, m.name);
        PutText(out, m.extra);
        out.insert(out.end(), data.begin(), data.end());
        if (m.descriptor) {
            Put32(out, 0x08074B50);
            Put32(out, m.crc);
            Put32(out, static_cast<uint32_t>(data.size()));
            Put32(out, m.uncompressedSize);
        }
        // Kept for the central header, which needs the size after encryption: 6 plain bytes are
        // stored as 18.
        stored.push_back(std::move(data));
    }
    centralOffset = static_cast<uint32_t>(out.size());
    for (size_t i = 0; i < members_.size(); ++i) {
        const ZipMember& m = members_[i];
        Put32(out, 0x02014B50);
        Put16(out, m.versionMadeBy);
        Put16(out, m.versionNeeded);
        Put16(out, static_cast<uint16_t>(m.flags | (m.password.empty() ? 0 : 1) | (m.descriptor ? 8 : 0)));
        Put16(out, m.method);
        Put16(out, m.time);
        Put16(out, m.date);
        Put32(out, m.crc);
        Put32(out, static_cast<uint32_t>(stored[i].size()));
        Put32(out, m.uncompressedSize);
        Put16(out, static_cast<uint16_t>(m.name.size()));
        Put16(out, static_cast<uint16_t>(m.extra.size()));
        Put16(out, static_cast<uint16_t>(m.comment.size()));
        Put16(out, 0);
        Put16(out, 0);
        Put32(out, m.externalAttributes);
        // With an unadjusted 16-byte prefix the first member lies at 16 but is written as 0;
        // localOffsets keeps 16.
        Put32(out, localOffsets[i] - origin);
        PutText(out, m.name);
        PutText(out, m.extra);
        PutText(out, m.comment);
    }
    // Measured before the extra bytes go in, so they don't count as directory.
    const uint32_t centralSize = static_cast<uint32_t>(out.size()) - centralOffset;
    out.insert(out.end(), beforeEnd_.begin(), beforeEnd_.end());
    if (zip64_) {
        const uint64_t recordOffset = out.size() - origin;
        Put32(out, 0x06064B50);
        // 2 + 2 + 4 + 4 + 4 × 8 = 44.
        Put64(out, 44);  // the record's size after this field
        Put16(out, 45);
        Put16(out, 45);
        Put32(out, 0);
        Put32(out, 0);
        Put64(out, members_.size());
        Put64(out, members_.size());
        Put64(out, centralSize);
        Put64(out, centralOffset - origin);
        Put32(out, 0x07064B50);
        Put32(out, 0);
        Put64(out, recordOffset);
        Put32(out, 1);
    }
    endOffset = static_cast<uint32_t>(out.size());
    Put32(out, 0x06054B50);
    const uint16_t marked16 = zip64_ ? 0xFFFF : 0;
    Put16(out, marked16);
    Put16(out, marked16);
    Put16(out, zip64_ ? marked16 : static_cast<uint16_t>(members_.size()));
    Put16(out, zip64_ ? marked16 : static_cast<uint16_t>(members_.size()));
    Put32(out, zip64_ ? 0xFFFFFFFFu : centralSize);
    Put32(out, zip64_ ? 0xFFFFFFFFu : centralOffset - origin);
    Put16(out, static_cast<uint16_t>(comment_.size()));
    PutText(out, comment_);
    return out;
}
