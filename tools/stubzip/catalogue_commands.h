// The commands that read an archive through its catalogue: list and cat.
#pragma once

int RunList(int argc, char** argv);
int RunCat(int argc, char** argv);
