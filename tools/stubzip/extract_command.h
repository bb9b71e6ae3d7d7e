// The commands that run the batch extractor: extract and test.
#pragma once

// extract ARCHIVE DESTDIR [-p PASSWORD] [-n] [PATTERN...]
int RunExtract(int argc, char** argv);
// test ARCHIVE [-p PASSWORD]
int RunTest(int argc, char** argv);
