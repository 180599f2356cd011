#pragma once
// Every test program runs in a sandbox of its own: the XDG folders point into a fresh temporary
// folder, QUORVEX_* overrides from the developer's shell are cleared, and debug lines go to that
// folder's log. Tests never touch the user's files.
#include <filesystem>
#include <string>

namespace testenv {

void setUp();                          // called by the test mains before any test
// Called by the test mains with the tests' exit status, which it returns: the sandbox goes when
// every test passed, and stays for a look when one failed.
int finish(int status);
std::filesystem::path root();          // the sandbox folder
std::filesystem::path freshDir(const char* name);  // an empty folder inside the sandbox
std::string readFile(const std::filesystem::path& file);  // the file's bytes; empty when it cannot be read

}  // namespace testenv
