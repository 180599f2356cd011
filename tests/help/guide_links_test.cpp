// Every link and picture in the guide pages must lead somewhere: the pages ship with the program
// and are read offline, so a page, picture or anchor that is not there is a broken guide.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "help/guide_menu.h"
#include "support/test_env.h"

namespace help {
namespace {

namespace fs = std::filesystem;

// The values of one attribute in every tag of the page (quoted with " or ').
std::vector<std::string> attributeValues(const std::string& html, const std::string& attribute) {
    std::vector<std::string> values;
    // The space before the attribute keeps longer names such as data-href from counting as href.
    // Group 2 holds a double-quoted value and group 3 a single-quoted one; the tag may not be
    // closed before the attribute is reached.
    const std::regex pattern("<[^>]*\\s" + attribute + "\\s*=\\s*(\"([^\"]*)\"|'([^']*)')", std::regex::icase);
    // The test is whether group 2 took part, not whether it has text, so an empty double-quoted
    // value is still returned and can be reported as an empty link.
    for (auto it = std::sregex_iterator(html.begin(), html.end(), pattern); it != std::sregex_iterator(); ++it)
        values.push_back((*it)[2].matched ? (*it)[2].str() : (*it)[3].str());
    return values;
}

// A link may point at a name or at an id, so both go into one set; a value given twice counts
// once.
std::set<std::string> anchorsOf(const std::string& html) {
    std::set<std::string> anchors;
    for (const char* attribute : {"name", "id"})
        for (const std::string& value : attributeValues(html, attribute)) anchors.insert(value);
    return anchors;
}

// What is wrong with the links of the pages in `folder`, one line each; empty when all resolve.
std::vector<std::string> brokenLinks(const fs::path& folder) {
    std::vector<std::string> problems;
    // The iterator does not descend, so pages in subfolders are not read, though links into
    // subfolders are still followed.
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().extension() != ".html") continue;
        const std::string page = entry.path().filename().string();
        const std::string html = testenv::readFile(entry.path());
        std::vector<std::string> links = attributeValues(html, "href");
        // Pictures join the same list and so meet the same rules as links.
        for (const std::string& source : attributeValues(html, "src")) links.push_back(source);
        for (const std::string& link : links) {
            const auto say = [&](const std::string& what) { problems.push_back(page + ": " + link + ": " + what); };
            if (link.empty()) {
                say("empty link");
                continue;
            }
            // A colon marks a scheme such as https: or mailto:. This has to come before the file
            // lookup, which would otherwise report such an address as a missing file.
            if (link.find(':') != std::string::npos) {
                say("leaves the program's own pages");
                continue;
            }
            // "b.html#there" splits into b.html and there; "#here" has an empty target, which
            // stands for the page itself; without a hash the whole link is the target.
            const size_t hash = link.find('#');
            const std::string target = link.substr(0, hash);
            const std::string anchor = hash == std::string::npos ? std::string() : link.substr(hash + 1);
            const fs::path file = target.empty() ? entry.path() : folder / target;
            if (target.find("..") != std::string::npos || target.front() == '/') {
                say("outside the guides' folder");
                continue;
            }
            if (!fs::is_regular_file(file)) {
                say("no such file");
                continue;
            }
            // A link ending in a bare hash has no anchor to look up and passes. Anchors are
            // compared with case, unlike attribute names.
            if (!anchor.empty() && !anchorsOf(testenv::readFile(file)).contains(anchor)) say("no such anchor");
        }
    }
    return problems;
}

// Parent folders are created first because ofstream does not make them. The stream is a temporary,
// so the file is closed and complete when the function returns.
void write(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

TEST(GuideLinksTest, EveryLinkOfThePagesResolves) {
    const fs::path guides = fs::path(QUORVEX_SOURCE_DIR) / "resources" / "guides";
    // QA is opened from the menu rather than from the guide list, so the loop below would not
    // cover it.
    for (const std::string page : {"QA"}) ASSERT_TRUE(fs::is_regular_file(guides / (page + ".html"))) << page;
    for (const GuidePage& page : guideListPages())
        EXPECT_TRUE(fs::is_regular_file(guides / (page.link + ".html"))) << page.link;
    const std::vector<std::string> problems = brokenLinks(guides);
    EXPECT_TRUE(problems.empty()) << testing::PrintToString(problems);
}

// Runs the checker on small made-up folders, which shows that an empty result for the real guides
// means something.
TEST(GuideLinksTest, TheCheckFindsEachKindOfBrokenLink) {
    struct Case {
        const char* name;
        const char* link;  // in a page "a.html" beside "b.html" (anchor "there") and "pic.png"
        bool broken;
    } cases[] = {
        {"page beside it", "b.html", false},
        {"anchor in another page", "b.html#there", false},
        {"anchor in the page itself", "#here", false},
        {"picture", "pic.png", false},
        {"missing page", "c.html", true},
        {"missing anchor in another page", "b.html#nowhere", true},
        {"missing anchor in the page itself", "#nowhere", true},
        {"missing picture", "images/none.png", true},
        {"web address", "https://example.org/", true},
        {"out of the folder", "../secret.html", true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const fs::path folder = testenv::freshDir("links");
        write(folder / "a.html", std::string("<p><a name=\"here\"></a><a href=\"") + k.link + "\">x</a></p>");
        write(folder / "b.html", "<h2 id='there'>B</h2>");
        write(folder / "pic.png", "png");
        // This file really exists, so the case outside the folder is reported for its path and not
        // for a missing file.
        write(folder.parent_path() / "secret.html", "<p>outside</p>");
        EXPECT_EQ(!brokenLinks(folder).empty(), k.broken) << testing::PrintToString(brokenLinks(folder));
        // A picture is checked like a link.
        write(folder / "a.html", std::string("<img src=\"") + k.link + "\">");
        // The picture page has no anchor "here", so "#here" would now count as broken; links
        // within the page are left out.
        if (std::string(k.link).front() != '#') {
            EXPECT_EQ(!brokenLinks(folder).empty(), k.broken) << "as a picture";
        }
    }
}

}  // namespace
}  // namespace help
