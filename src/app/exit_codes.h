// The installer's and the uninstaller's exit codes, which deployment tools
// and package managers read after an unattended run. A run with its window
// ends with 0, as it always did.
#pragma once

inline constexpr int kExitDone = 0;     // installed, or removed
inline constexpr int kExitRefused = 1;  // cancelled, or refused before anything was written
inline constexpr int kExitFailed = 2;   // failed: installing, what was written is taken back;
                                        // removing, something could not be removed
