// stubzip: inspects an archive or an installer and extracts its members, for
// packagers, tests and benchmarks.
//   stubzip list ARCHIVE
//   stubzip cat ARCHIVE NAME [-p PASSWORD]
#include <cstdio>
#include <cstring>
#include <string>

#include "catalogue_commands.h"

namespace {

int Usage() {
    std::fputs(
        "usage: stubzip list ARCHIVE\n"
        "       stubzip cat ARCHIVE NAME [-p PASSWORD]\n",
        stderr);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return Usage();
    const std::string command = argv[1];
    if (command == "list") return RunList(argc - 2, argv + 2);
    if (command == "cat") return RunCat(argc - 2, argv + 2);
    return Usage();
}
