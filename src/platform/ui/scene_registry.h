#pragma once
// The scenes of the program and the transitions between them. Each mode declares its scenes and
// transitions (the program's storyboard gathers them); each screen's library adds the factory of
// its own scenes by name, so a transition to a screen that is not built yet fails with a log line
// instead of a crash.
//
// A screen that takes a hand-over declares it as a nested type and a setter:
//     struct Handover { std::vector<double> timeArray; ... };
//     void setHandover(const Handover& h);
// and registers with registerScene<ScreenClass>("sceneName"). The hand-over is set on the new
// screen before its load hook runs.
#include <any>
#include <functional>
#include <map>
#include <string>
#include <typeindex>
#include <vector>

namespace ui {

class Screen;

struct SceneTransition {
    std::string identifier;
    std::string source;
    std::string destination;
    bool startedByCode = false;          // else started by a control of the source
    std::vector<std::string> handedOver; // what the source sets on the destination before it loads
};

// A transition without identifier, started by a control of the source.
struct SceneLink {
    std::string source;
    std::string destination;
};

class SceneRegistry {
public:
    // Makes the screen and hands it the hand-over (which is of the scene's hand-over type).
    using Factory = std::function<Screen*(const std::any& handover)>;

    // The program's registry; the program declares its storyboard in it before the first screen.
    static SceneRegistry& shared();

    void declareScene(const std::string& name);
    void declareTransition(SceneTransition transition);
    void declareLink(const std::string& source, const std::string& destination);

    // Adds the factory of a declared scene. Refused (false, with a log line) for an undeclared
    // name or one that has a factory already.
    bool registerFactory(const std::string& name, const std::type_info& handoverType, Factory make);

    template <typename S>
    bool registerScene(const std::string& name) {
        if constexpr (requires { typename S::Handover; }) {
            using H = typename S::Handover;
            return registerFactory(name, typeid(H), [](const std::any& handover) -> Screen* {
                auto* screen = new S();
                screen->setHandover(std::any_cast<const H&>(handover));
                return screen;
            });
        } else {
            return registerFactory(name, typeid(void), [](const std::any&) -> Screen* { return new S(); });
        }
    }

    const std::vector<std::string>& sceneNames() const { return sceneNames_; }
    const std::vector<SceneTransition>& transitions() const { return transitions_; }
    const std::vector<SceneLink>& links() const { return links_; }
    bool isDeclared(const std::string& name) const;
    bool isRegistered(const std::string& name) const { return factories_.contains(name); }
    const SceneTransition* transition(const std::string& identifier) const;

    // Makes the named scene's screen with its hand-over set, not yet loaded. Null, with a log
    // line, when the scene has no factory yet or the hand-over is not of the scene's type (an
    // empty hand-over for a scene that takes none).
    Screen* instantiate(const std::string& name, const std::any& handover = {}) const;

private:
    struct Entry {
        std::type_index handoverType = typeid(void);
        std::string handoverName;
        Factory make;
    };
    std::vector<std::string> sceneNames_;
    std::vector<SceneTransition> transitions_;
    std::vector<SceneLink> links_;
    std::map<std::string, Entry> factories_;
};

}  // namespace ui
