// The log of one run that /LOG=FILE asks for: plain UTF-8 text, one line per
// event, each line the local time and what happened:
//
//   2026-12-18 12:00:01 start "C:\Downloads\setup.exe" /S /LOG=setup.log
//   2026-12-18 12:00:01 destination FOLDER
//   2026-12-18 12:00:02 failure This installer is damaged. Please download it again.
//   2026-12-18 12:00:02 message Installation Done: Product installed here: FOLDER
//   2026-12-18 12:00:02 outcome installed (exit code 0)
//
// Failures, questions and notes are the texts the window shows (or would
// show, in an unattended run), questions with the answer they got. Each line
// is on disk before the next event, so a run that is ended halfway leaves
// its log up to there. Without a file name the log writes nothing.
#pragma once

#include <memory>
#include <string>

#include "platform/toolkit/toolkit.h"

class TFileStream;

class TRunLog {
public:
    TRunLog();
    ~TRunLog();
    // Creates or empties the file; false when it can't be written.
    bool Open(const std::string& fileName);
    // One event: a word naming it and its text on one line.
    void Line(const std::string& event, const std::string& text);
    // A dialog of the run with its answer.
    void Dialog(const TDialog& dialog, int answer);

private:
    std::unique_ptr<TFileStream> file_;
};
