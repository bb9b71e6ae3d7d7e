// Reading the installer's command line; the grammar is in command_line.h.
#include "app/command_line.h"

#include <string_view>

#include "app/control_file.h"
#include "platform/ascii_case.h"

namespace {

constexpr std::string_view kSilent = "/S";
constexpr std::string_view kDestination = "/D=";
constexpr std::string_view kLog = "/LOG=";
constexpr std::string_view kHelp = "/?";

bool Blank(char c) { return c == ' ' || c == '\t'; }

bool StartsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// Cuts the next argument off the front of rest: up to the next blank outside
// quotation marks, which are dropped.
std::string NextArgument(std::string_view& rest) {
    std::string argument;
    bool quoted = false;
    size_t at = 0;
    for (; at < rest.size() && (quoted || !Blank(rest[at])); ++at) {
        if (rest[at] == '"') quoted = !quoted;
        else argument += rest[at];
    }
    rest.remove_prefix(at);
    while (!rest.empty() && Blank(rest.front())) rest.remove_prefix(1);
    return argument;
}

// /S and /LOG=, which both faces take. False when the argument is neither.
bool TakeCommonSwitch(const std::string& argument, TCommandLine& line) {
    if (argument == kSilent) {
        line.Silent = true;
        return true;
    }
    if (StartsWith(argument, kLog)) {
        line.LogFile = argument.substr(kLog.size());
        if (line.LogFile.empty()) line.Error = "/LOG= needs a file name";
        return true;
    }
    return false;
}

// After "/uninstall": its switches, then the folder the uninstaller's copy
// is handed, which ReadUninstallCommand reads as ever.
void ParseUninstall(std::string_view rest, TCommandLine& line) {
    while (!rest.empty()) {
        std::string_view after = rest;
        const std::string argument = NextArgument(after);
        if (!TakeCommonSwitch(argument, line)) break;
        rest = after;
    }
    line.Uninstall = ReadUninstallCommand(std::string(kUninstallSwitch) + " " + std::string(rest));
}

}  // namespace

TCommandLine ParseCommandLine(const std::string& arguments) {
    TCommandLine line;
    std::string_view rest = arguments;
    while (!rest.empty() && Blank(rest.front())) rest.remove_prefix(1);
    while (!rest.empty() && Blank(rest.back())) rest.remove_suffix(1);

    std::string_view first = rest;
    if (LowerAscii(NextArgument(first)) == kUninstallSwitch) {
        ParseUninstall(first, line);
        return line;
    }

    while (!rest.empty() && line.Error.empty()) {
        // The destination takes the rest of the line as it stands.
        if (StartsWith(rest, kDestination)) {
            line.Destination = TrimControl(std::string(rest.substr(kDestination.size())));
            if (line.Destination.empty()) line.Error = "/D= needs a folder";
            break;
        }
        const std::string argument = NextArgument(rest);
        if (TakeCommonSwitch(argument, line)) continue;
        if (argument == kHelp) line.Help = true;
        else line.Error = "Unknown argument: " + argument;
    }
    if (line.Error.empty() && !line.Destination.empty() && !line.Silent)
        line.Error = "/D= is for an unattended installation, with /S";
    return line;
}

std::string UsageText() {
    return "Usage: setup.exe [/S] [/LOG=FILE] [/D=PATH]\n"
           "\n"
           "/S\tinstall without asking: no window and no message; you accept\n"
           "\tthe licence agreement by running it\n"
           "/LOG=FILE\twrite what happens to FILE\n"
           "/D=PATH\tinstall into PATH (with /S; last, without quotation marks)\n"
           "\n"
           "Exit codes: 0 installed; 1 cancelled, or refused before anything\n"
           "was written; 2 failed, and what was written is taken back.";
}
