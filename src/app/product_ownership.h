// Whose install log a destination folder holds. An uninstall.log belongs to
// the product whose entry in the list of installed programs it names, when
// that entry names this folder (compared by resolved full path). Installing
// another product over it would replace that product's entry and make one
// uninstall remove the other's files, so the run refuses it before anything
// is written.
#pragma once

#include <string>

#include "platform/string_list.h"
#include "platform/toolkit/toolkit.h"

// The name the product is entered under: control line 0, else the site name.
std::string ProductDisplayName(const TStringList* control);
// Empty when destination holds no install log or this product's; else the
// message that refuses the installation.
std::string ForeignLogDefect(TApplication& application, const std::string& destination,
                             const std::string& productName);
// Two folders compared by the full paths the system resolves them to (links,
// other drive letters), else, where one does not exist, by their full paths
// with "." and ".." resolved; without regard to the case of ASCII letters or
// a trailing backslash.
bool SameFolder(const std::string& a, const std::string& b);
