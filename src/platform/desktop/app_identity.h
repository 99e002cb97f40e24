#pragma once

#include <optional>
#include <string>

namespace kestrelbay {

// The application a window belongs to. Two windows with equal identities
// belong to one application.
struct AppIdentity {
    std::optional<std::string> name;
    std::optional<std::string> id;
    bool operator==(const AppIdentity&) const = default;
};

} // namespace kestrelbay
