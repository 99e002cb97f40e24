#pragma once

#include "ui/simple_menu_bar_controller.h"

#include <memory>

namespace kestrelbay {

// The application as a whole: it owns the one controller for the life of
// the process.
struct ParvaneApp {
    explicit ParvaneApp(PlatformServices services)
        : menuBarController(std::make_unique<SimpleMenuBarController>(services)) {}

    std::unique_ptr<SimpleMenuBarController> menuBarController;
};

} // namespace kestrelbay
