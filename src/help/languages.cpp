/*
 * Holds the fixed table of languages for the help overlay's translation picker, pairing each
 * display name with its service code.
 */
#include "help/languages.h"

namespace help {

// Built on the first call and kept until the program ends, so the reference stays valid. Entries
// are alphabetical by name; inserting one shifts the index of those after it.
const std::vector<Language>& pickerLanguages() {
    // The codes follow the translation service: Hebrew is "iw" and not "he", Filipino "tl".
    static const std::vector<Language> all = {
        {"Afrikaans", "af"}, {"Arabic", "ar"}, {"Basque", "eu"}, {"Bengali", "bn"}, {"Bulgarian", "bg"},
        {"Catalan", "ca"}, {"Chinese Simplified", "zh-CN"}, {"Chinese Traditional", "zh-TW"}, {"Croatian", "hr"},
        {"Czech", "cs"}, {"Danish", "da"}, {"Dutch", "nl"}, {"Estonian", "et"}, {"Filipino", "tl"},
        {"Finnish", "fi"}, {"French", "fr"}, {"German", "de"}, {"Greek", "el"}, {"Gujarati", "gu"},
        {"Hebrew", "iw"}, {"Hindi", "hi"}, {"Hungarian", "hu"}, {"Icelandic", "is"}, {"Indonesian", "id"},
        {"Irish", "ga"}, {"Italian", "it"}, {"Japanese", "ja"}, {"Korean", "ko"}, {"Latvian", "lv"},
        {"Lithuanian", "lt"}, {"Norwegian", "no"}, {"Persian", "fa"}, {"Polish", "pl"}, {"Portuguese", "pt"},
        {"Romanian", "ro"}, {"Russian", "ru"}, {"Serbian", "sr"}, {"Slovak", "sk"}, {"Slovenian", "sl"},
        {"Spanish", "es"}, {"Swahili", "sw"}, {"Swedish", "sv"}, {"Thai", "th"}, {"Turkish", "tr"},
        {"Ukrainian", "uk"}, {"Vietnamese", "vi"},
    };
    return all;
}

}  // namespace help
