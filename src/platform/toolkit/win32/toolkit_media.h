// The welcome message's player: one MCI device opened on a file, the device
// chosen by the system from the file's type. Play returns at once; the sound
// goes on inside the system. Each operation reports the device's refusal as
// false with its text in LastError.
#pragma once

#include <string>

class TMciPlayer {
public:
    TMciPlayer();
    ~TMciPlayer();
    TMciPlayer(const TMciPlayer&) = delete;
    TMciPlayer& operator=(const TMciPlayer&) = delete;

    bool Open(const std::string& fileName);
    bool Play();
    bool Stop();
    // Closing a player that isn't open does nothing and succeeds.
    bool Close();
    bool IsOpen() const { return open_; }
    const std::string& LastError() const { return lastError_; }

private:
    bool Send(const std::string& command);

    std::string alias_;
    bool open_ = false;
    std::string lastError_;
};
