// Ctrl-C, SIGTERM and the Windows console break end an extraction cleanly:
// the handler only notes the request; the run sees it at its next block
// (through TInterruptibleUI, which the extractor calls between blocks) and
// unwinds, so the partial or temporary file of the entry being written is
// removed as for any failed entry. A second request ends the process at once.
#pragma once

#include "platform/batch_ui.h"
#include "platform/exceptions.h"

class EInterrupted : public Exception {
public:
    EInterrupted() : Exception("interrupted") {}
};

// Installs the handlers; once per process, before the first run.
void CatchInterrupts();
bool InterruptRequested();
// The exit status of a process ended by the request (128 + signal number).
int InterruptExitStatus();

// A windowless user interface whose message dispatch raises EInterrupted
// once an interrupt has been requested.
class TInterruptibleUI : public TWindowlessUI {
public:
    void ProcessMessages() override;
};
