// What every test program shares: where the tool-made archives are, a scratch
// folder of its own, and reading or writing whole files in Windows path form.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;

// The path of a tool-made archive, in the form the archive code speaks.
std::string FixturePath(const std::string& name);
// True when the fixture exists (a test skips when its tool was missing).
bool HaveFixture(const std::string& name);
// A fresh, empty folder for the calling test, in Windows path form.
std::string ScratchDir(const std::string& name);

Bytes ReadWholeFile(const std::string& path);
void WriteWholeFile(const std::string& path, const Bytes& data);
Bytes ToBytes(const std::string& text);
