// Runs stubzip's commands in the test's own process and captures what they
// print.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "catalogue_commands.h"
#include "extract_command.h"

struct TRun {
    int status = -1;
    std::string out;
    std::string err;
};

// Runs "stubzip ARGS..." in this process, capturing what it prints.
inline TRun Stubzip(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    const std::string command = args.front();
    const int argc = static_cast<int>(argv.size()) - 1;
    TRun run;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    if (command == "extract") run.status = RunExtract(argc, argv.data() + 1);
    if (command == "test") run.status = RunTest(argc, argv.data() + 1);
    if (command == "cat") run.status = RunCat(argc, argv.data() + 1);
    if (command == "list") run.status = RunList(argc, argv.data() + 1);
    std::fflush(stdout);
    std::fflush(stderr);
    run.out = testing::internal::GetCapturedStdout();
    run.err = testing::internal::GetCapturedStderr();
    return run;
}
