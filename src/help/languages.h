#pragma once
// The languages the help overlay offers for translation, in picker order, with the codes the
// translation service takes.
#include <string>
#include <vector>

namespace help {

struct Language {
    const char* name;
    const char* code;
};

const std::vector<Language>& pickerLanguages();

}  // namespace help
