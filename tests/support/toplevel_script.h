#pragma once

#include "platform/running_application.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

namespace kestrelbay::testing {

// Names by app id ignoring case, as a desktop entry looked up both ways would:
// "Editor" and "editor" are one application. No app id names none.
inline RunningApplication nameIgnoringCase(const std::string& appId) {
    if (appId.empty())
        return {};
    std::string lower = appId;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    return RunningApplication{"Name of " + lower, lower};
}

// "\xNN" turned into that byte, so that a script can carry invalid UTF-8.
inline std::string unescapeBytes(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text.compare(i, 2, "\\x") == 0 && i + 3 < text.size()) {
            out += static_cast<char>(std::stoi(text.substr(i + 2, 2), nullptr, 16));
            i += 3;
        } else {
            out += text[i];
        }
    }
    return out;
}

// One step of a ';'-separated script of compositor events: "verb handle rest".
struct ScriptStep {
    std::string verb;
    std::uint32_t handle = 0;
    std::string rest;
};

inline std::vector<ScriptStep> parseScript(const std::string& script) {
    std::vector<ScriptStep> steps;
    std::istringstream lines(script);
    for (std::string line; std::getline(lines, line, ';');) {
        std::istringstream words(line);
        ScriptStep step;
        words >> step.verb >> step.handle;
        std::getline(words >> std::ws, step.rest);
        if (!step.verb.empty())
            steps.push_back(step);
    }
    return steps;
}

} // namespace kestrelbay::testing
