#pragma once

#include "kwin_session.h"
#include "test_client.h"
#include "test_environment.h"
#include "wayland_client.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

namespace kestrelbay::testing {

// A headless KWin with the test's windows on it: native Wayland ones named
// by their title, Xwayland ones by their WM_CLASS instance (KWin's
// resourceName, lower-cased, so the tests use lower-case instances).
class KWinFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        logDirectory = TestEnvironment::current().makeDirectory("kwin");
        session = std::make_unique<KWinSession>(logDirectory);
    }

    void TearDown() override {
        x11.reset();
        wayland.reset();
        session.reset();
    }

    void openWayland(const std::string& title, const std::string& appId) {
        if (!wayland)
            wayland = std::make_unique<WaylandClient>(session->clientEnvironment(),
                                                      logDirectory + "/wayland-client.log");
        wayland->open(title, appId, title);
    }

    void openX11(const std::string& instance, const std::string& className,
                 std::optional<std::string> kdeDesktopFile = std::nullopt) {
        if (!x11)
            x11 = std::make_unique<TestClient>(session->xDisplay());
        WindowSpec spec;
        spec.instance = instance;
        spec.className = className;
        spec.kdeDesktopFile = std::move(kdeDesktopFile);
        x11->map(spec);
    }

    // After KWin restarts: its windows went with it.
    void forgetWindows() {
        x11.reset();
        wayland.reset();
    }

    std::string logDirectory;
    std::unique_ptr<KWinSession> session;
    std::unique_ptr<WaylandClient> wayland;
    std::unique_ptr<TestClient> x11;
};

} // namespace kestrelbay::testing
