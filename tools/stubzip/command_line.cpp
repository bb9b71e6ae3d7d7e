// The form of command-line paths.
#include "command_line.h"

#include "archive/batch/batch_unzip.h"
#include "archive/format/archive_errors.h"
#include "platform/files.h"

std::string ArgumentPath(const std::string& arg) {
    std::string path = FromHostPath(arg);
    const bool full = path.find(':') != std::string::npos || (!path.empty() && path[0] == '\\');
    if (!full) path = GetCurrentDir() + "\\" + path;
    return path;
}

std::string ArchiveFailureText() {
    // Both faces take a file without an end record for a part of a
    // multi-volume set; what is known is only that the record is missing.
    const char* const missingEnd =
        "no end of central directory record: the archive is cut short, or is one part of a split archive";
    try {
        throw;
    } catch (const ESpanningNotSupported&) {
        return missingEnd;
    } catch (const EIncompleteZip&) {
        return missingEnd;
    } catch (const std::exception& e) {
        return e.what();
    }
}
