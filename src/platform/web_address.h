// The one test of an address the installer hands to the shell to open: the
// banner's, the closing page's links, and what the packer puts in the
// web-address slot or the package's goto.txt. The shell opens whatever it is
// given (a program, a script, a file:// address, a path beside the
// installer), so only web and mail addresses pass.
#pragma once

#include <string>

// True for an address that begins with http://, https:// or mailto: (any
// letter case) and has more after it, and holds no blank, control character
// or quotation mark (which would end the address where the shell puts it in
// a browser's command line). The text is taken exactly as given.
bool IsOpenableAddress(const std::string& address);
