// The desktop window on a real X server (Xvfb): full screen and back puts it
// exactly where and as large as it was, round trip after round trip, under a
// window manager that frames it (openbox) and under none.
#include <SDL2/SDL.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "desktop/SdlWindow.h"
#include "engine/base/Ref.h"
#include "engine/base/RefPtr.h"

extern char** environ;

// The window system's libraries keep a little for the process's life (SDL's D-Bus connection, Mesa's X11
// EGL platform): not ours to free, and not in the other tests, which draw without a window.
// Their frames are found only by the slow unwinder.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libdbus-1.so\nleak:libEGL_mesa.so\n";
}
extern "C" const char* __asan_default_options() {
    return "fast_unwind_on_malloc=0";
}

namespace {

/// A child process, ended (SIGTERM, then waited for) when this goes.
struct Child {
    pid_t pid = 0;
    explicit Child(std::vector<std::string> args, int dupTo = -1, int fd = -1) {
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        if (fd >= 0) posix_spawn_file_actions_adddup2(&actions, fd, dupTo);
        if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = 0;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~Child() {
        if (pid <= 0) return;
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
    }
};

struct Frame {
    int x = 0, y = 0, w = 0, h = 0;
    bool operator==(const Frame& o) const { return x == o.x && y == o.y && w == o.w && h == o.h; }
};

std::ostream& operator<<(std::ostream& os, const Frame& f) {
    return os << f.w << "x" << f.h << " at (" << f.x << ", " << f.y << ")";
}

class WindowTest : public ::testing::Test {
protected:
    /// Starts a virtual display of its own (a free number, from Xvfb itself) and points SDL at it.
    void startDisplay() {
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        xvfb_ = std::make_unique<Child>(
            std::vector<std::string>{"Xvfb", "-displayfd", "3", "-screen", "0", "1280x800x24", "-nolisten", "tcp"},
            3, fds[1]);
        close(fds[1]);
        ASSERT_GT(xvfb_->pid, 0) << "Xvfb (scripts/install-deps installs it)";
        char number[16] = {};
        const ssize_t n = read(fds[0], number, sizeof number - 1);
        close(fds[0]);
        ASSERT_GT(n, 0) << "Xvfb gave no display number";
        display_ = ":" + std::string(number, strcspn(number, "\n"));
        setenv("DISPLAY", display_.c_str(), 1);
        unsetenv("WAYLAND_DISPLAY");
        unsetenv("SDL_VIDEODRIVER");
    }

    /// Waits about seconds with the window system's events handled, as the frame loop would.
    static void settle(double seconds) {
        for (int i = 0; i < int(seconds * 100); ++i) {
            SDL_Event e;
            while (SDL_PollEvent(&e)) {}
            SDL_Delay(10);
        }
    }

    static Frame frameOf(SDL_Window* window) {
        Frame f;
        SDL_GetWindowPosition(window, &f.x, &f.y);
        SDL_GetWindowSize(window, &f.w, &f.h);
        return f;
    }

    /// Opens the window, takes it to full screen and back four times; its frame must come back each time.
    void roundTrips(bool underWindowManager) {
        std::string why;
        ASSERT_TRUE(SdlWindow::findDisplay(why)) << why;
        engine::RefPtr<SdlWindow> window(SdlWindow::create("window test", 800, 480));
        ASSERT_TRUE(window);
        SDL_Window* sdl = SDL_GL_GetCurrentWindow();
        ASSERT_NE(sdl, nullptr);
        settle(0.8);
        EXPECT_EQ(window->managed(), underWindowManager) << "the case is the one meant";
        const Frame before = frameOf(sdl);
        for (int trip = 1; trip <= 4; ++trip) {
            window->toggleFullscreen();
            settle(0.5);
            EXPECT_EQ(frameOf(sdl), (Frame{0, 0, 1280, 800})) << "full screen, trip " << trip;
            window->toggleFullscreen();
            settle(0.5);
            EXPECT_EQ(frameOf(sdl), before) << "back, trip " << trip;
        }
    }

    void TearDown() override {
        engine::AutoreleasePool::current().drain();
        wm_.reset();
        xvfb_.reset();
    }

    std::unique_ptr<Child> xvfb_, wm_;
    std::string display_;
};

TEST_F(WindowTest, FullScreenAndBackUnderAWindowManagerKeepsTheFrame) {
    startDisplay();
    wm_ = std::make_unique<Child>(std::vector<std::string>{"openbox"});
    ASSERT_GT(wm_->pid, 0) << "openbox (scripts/install-deps installs it)";
    usleep(1000 * 1000);  // the manager takes the display over
    roundTrips(true);
}

TEST_F(WindowTest, FullScreenAndBackWithoutAWindowManagerKeepsTheFrame) {
    startDisplay();
    roundTrips(false);
}

}  // namespace
