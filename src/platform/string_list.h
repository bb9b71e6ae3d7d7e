// TStringList: an ordered list of text lines, as the installer's control file
// and agreement are read. Loading splits at CR, LF or CR LF and stops at the
// first NUL; a final line without a break counts, a trailing break adds no
// empty line. Nothing here touches the operating system.
#pragma once

#include <string>
#include <vector>

#include "platform/exceptions.h"
#include "platform/stream.h"

// An index outside the list.
class EStringListError : public Exception {
public:
    using Exception::Exception;
};

class TStringList {
public:
    TStringList() = default;
    explicit TStringList(std::vector<std::string> lines) : lines_(std::move(lines)) {}

    int Count() const { return static_cast<int>(lines_.size()); }
    // Raises EStringListError "List index out of bounds (i)" outside 0..Count-1.
    const std::string& operator[](int index) const;
    void Add(const std::string& line) { lines_.push_back(line); }
    void Clear() { lines_.clear(); }
    const std::vector<std::string>& Lines() const { return lines_; }

    // Replaces the content with the lines of the stream, read from its
    // current position to its end.
    void LoadFromStream(TStream& stream);
    void SetText(const std::string& text);
    // The lines joined with CR LF after each one.
    std::string Text() const;

private:
    std::vector<std::string> lines_;
};

// Splits text at CR, LF or CR LF, ending at the first NUL.
std::vector<std::string> SplitTextLines(const std::string& text);

// The first line of a text file, empty when the file is empty. Raises the
// file layer's open or read error when the file can't be read.
std::string ReadFirstLine(const std::string& fileName);
