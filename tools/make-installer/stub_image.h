// The installer stub the packer copies: its build settings, the checks that
// it is a stub of this project (a Windows executable with exactly one
// web-address slot, one password verifier and no archive of its own yet),
// the check of a password against the stub's verifier, and the rewriting of
// the slot's address.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// installer.settings of a build tree: "key=value" lines (password, web_address).
std::map<std::string, std::string> ReadBuildSettings(const std::string& buildDir);

struct TStub {
    std::vector<uint8_t> Bytes;
    size_t SlotOffset = 0;
    bool Signed = false;  // it carries an Authenticode signature already
    // The password's verifier: SHA-256 of the salt followed by the password.
    std::string VerifierSalt;
    std::string VerifierDigest;  // lower-case hexadecimal
};

// Reads and checks the stub; raises EPackError naming what is wrong.
TStub ReadStub(const std::string& path);

// True when the stub was built with this password, by its verifier.
bool StubHoldsPassword(const TStub& stub, const std::string& password);

// The slot: "THE_URL:", the address, NUL padding to 100 bytes.
inline constexpr size_t kUrlSlotSize = 100;
inline constexpr size_t kUrlMax = kUrlSlotSize - 8;
// Puts the address into the slot; raises when it does not fit or is not
// printable ASCII.
void PatchWebAddress(TStub& stub, const std::string& address);
