/*
 * Keeps scenes by name and makes the screen of one on request. Declarations come first, since a
 * factory is refused for a name not yet declared. instantiate() then looks the factory up,
 * compares the hand-over's type with the registered one and calls the factory only on a match.
 * Refusals are logged and returned as false or null.
 */
#include "platform/ui/scene_registry.h"

#include <algorithm>
#include <cxxabi.h>
#include <cstdlib>
#include <memory>

#include "platform/core/log.h"
#include "platform/ui/screen.h"

namespace ui {
namespace {

// Gives a readable name for log lines. The void type stands for a scene without a hand-over, and a
// name that cannot be demangled is returned raw.
std::string typeName(const std::type_info& type) {
    if (type == typeid(void)) return "no hand-over";
    int status = 0;
    // __cxa_demangle allocates its result with malloc, so std::free must release it.
    std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
    return status == 0 && name ? std::string(name.get()) : std::string(type.name());
}

}  // namespace

SceneRegistry& SceneRegistry::shared() {
    static SceneRegistry registry;
    return registry;
}

void SceneRegistry::declareScene(const std::string& name) {
    if (!isDeclared(name)) sceneNames_.push_back(name);
}

void SceneRegistry::declareTransition(SceneTransition transition) {
    declareScene(transition.source);
    declareScene(transition.destination);
    transitions_.push_back(std::move(transition));
}

void SceneRegistry::declareLink(const std::string& source, const std::string& destination) {
    declareScene(source);
    declareScene(destination);
    links_.push_back({source, destination});
}

bool SceneRegistry::registerFactory(const std::string& name, const std::type_info& handoverType, Factory make) {
    if (!isDeclared(name)) {
        qlog::line("scenes: no scene is called \"" + name + "\"; its screen is not registered");
        return false;
    }
    if (factories_.contains(name)) {
        qlog::line("scenes: scene \"" + name + "\" has a screen already; the second one is not registered");
        return false;
    }
    factories_.emplace(name, Entry{handoverType, typeName(handoverType), std::move(make)});
    return true;
}

bool SceneRegistry::isDeclared(const std::string& name) const {
    return std::find(sceneNames_.begin(), sceneNames_.end(), name) != sceneNames_.end();
}

// The pointer goes into a vector, so a later declareTransition may leave it dangling. With a
// repeated identifier the first one declared is found.
const SceneTransition* SceneRegistry::transition(const std::string& identifier) const {
    for (const SceneTransition& t : transitions_)
        if (t.identifier == identifier) return &t;
    return nullptr;
}

Screen* SceneRegistry::instantiate(const std::string& name, const std::any& handover) const {
    const auto it = factories_.find(name);
    if (it == factories_.end()) {
        qlog::line("scenes: scene \"" + name + "\" is not built yet; nothing is shown");
        return nullptr;
    }
    const std::type_info& given = handover.has_value() ? handover.type() : typeid(void);
    // This exact match keeps the any_cast in registerScene's factory from throwing; a type that
    // merely converts is refused too.
    if (std::type_index(given) != it->second.handoverType) {
        qlog::line("scenes: scene \"" + name + "\" takes " + it->second.handoverName + ", not " + typeName(given) +
                   "; nothing is shown");
        return nullptr;
    }
    Screen* screen = it->second.make(handover);
    // Set after the constructor has run, so a screen cannot read its scene name there.
    screen->sceneName_ = name;
    return screen;
}

}  // namespace ui
