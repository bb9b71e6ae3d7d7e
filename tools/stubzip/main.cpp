// stubzip: inspects an archive or an installer and extracts its members, for
// packagers, tests and benchmarks.
//   stubzip list ARCHIVE
//   stubzip cat ARCHIVE NAME [-p PASSWORD]
//   stubzip extract ARCHIVE DESTDIR [-p PASSWORD] [-n] [PATTERN...]
//   stubzip test ARCHIVE [-p PASSWORD]
#include <cstdio>
#include <cstring>
#include <string>

#include "catalogue_commands.h"
#include "command_line.h"
#include "extract_command.h"
#include "interrupt.h"
#include "platform/files.h"

namespace {

// The usage goes to standard error with status 2 after a wrong command line,
// and to standard output with status 0 when it was asked for.
int Usage(FILE* out = stderr) {
    std::fputs(
        "usage: stubzip list ARCHIVE\n"
        "       stubzip cat ARCHIVE NAME [-p PASSWORD]\n"
        "       stubzip extract ARCHIVE DESTDIR [-p PASSWORD] [-n] [PATTERN...]\n"
        "       stubzip test ARCHIVE [-p PASSWORD]\n",
        out);
    return out == stdout ? kExitOk : kExitArchiveFailed;
}

}  // namespace

int main(int argc, char** argv) {
    argv = Utf8Arguments(argc, argv);
    if (argc < 2) return Usage();
    CatchInterrupts();
    const std::string command = argv[1];
    if (command == "--help" || command == "-h") return Usage(stdout);
    if (command == "list") return RunList(argc - 2, argv + 2);
    if (command == "cat") return RunCat(argc - 2, argv + 2);
    if (command == "extract") return RunExtract(argc - 2, argv + 2);
    if (command == "test") return RunTest(argc - 2, argv + 2);
    return Usage();
}
