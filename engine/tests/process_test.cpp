// Ending the process: from inside a frame (an action's callback, a touch
// handler, a main-thread task) the engine is taken down in its one order and
// the process ends with the asked status, clean under the sanitizers; host
// steps run first, while the scenes still exist; the trace ends with the exit.
//
// Each end runs in a child process (a death test), since it can happen once.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <string>

#include "engine/action/Actions.h"
#include "engine/audio/AudioBackend.h"
#include "engine/audio/AudioPlayer.h"
#include "engine/base/Log.h"
#include "engine/base/MainThread.h"
#include "engine/base/Trace.h"
#include "engine/input/EventDispatcher.h"
#include "engine/input/EventListenerTouchOneByOne.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/Process.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"

using namespace engine;

namespace {

/// The last line of a file ("" when it cannot be read).
std::string lastLine(const std::string& path) {
    std::ifstream in(path);
    std::string line, last;
    while (std::getline(in, line))
        if (!line.empty()) last = line;
    return last;
}

/// A running scene with a sound on the virtual backend (which hooks itself into every frame) and a trace.
Node* startScene(const std::string& tracePath) {
    setLogToStderr(false);  // the child's stderr is what the death test reads
    trace::open(tracePath);
    audio::useVirtualBackend();
    FileUtils::getInstance().setSearchRoots({TAMIRO_TEST_DATA_DIR "/audio"});
    Director::getInstance()->reset();
    Scene* scene = Scene::create();
    Director::getInstance()->runWithScene(scene);
    Director::getInstance()->step(1.f / 60);
    AudioPlayer::play2d("one_second.mp3", true);
    Node* node = Node::create();
    scene->addChild(node);
    return node;
}

void stepFrames(int n) {
    for (int i = 0; i < n; ++i) Director::getInstance()->step(1.f / 60);
}

struct ExitCase {
    const char* name;
    /// Arranges for exitProcess(status) to be called from inside the frame loop.
    std::function<void(Node* node, int status)> arrange;
};

class ProcessExit : public ::testing::TestWithParam<ExitCase> {
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
    std::string tracePath() const {
        // No process id in it: the death test's child runs the test afresh and must find the same name.
        // It lies in this executable's writable folder, so runs of the suite from other build folders
        // at the same time do not write the same file.
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        for (char& ch : name)
            if (ch == '/') ch = '_';
        return FileUtils::getInstance().getWritablePath() + "process_test_" + name + ".jsonl";
    }
};

void PrintTo(const ExitCase& c, std::ostream* os) {
    *os << c.name;
}

const ExitCase kExits[] = {
    {"ActionCallback",
     [](Node* node, int status) {
         node->runAction(
             Sequence::create(DelayTime::create(0.1f), CallFunc::create([status] { exitProcess(status); })));
     }},
    {"TouchHandler",
     [](Node* node, int status) {
         auto* l = EventListenerTouchOneByOne::create();
         l->onTouchBegan = [status](Touch*, Event*) {
             exitProcess(status);
             return true;
         };
         EventDispatcher::instance().addEventListenerWithSceneGraphPriority(l, node);
         node->scheduleOnce(
             [](float) {
                 EventDispatcher::instance().dispatchTouchBegan(0, {1, 1});
             },
             0.1f, "touch");
     }},
    {"MainThreadTask", [](Node*, int status) { MainThread::post([status] { exitProcess(status); }); }},
};

TEST_P(ProcessExit, FromInsideAFrameEndsCleanlyWithItsStatusAndTracesItLast) {
    const ExitCase& c = GetParam();
    const std::string path = tracePath();
    for (int status : {0, 3}) {
        EXPECT_EXIT(
            {
                Node* node = startScene(path);
                c.arrange(node, status);
                stepFrames(60);
                std::fprintf(stderr, "still running\n");
                std::_Exit(99);
            },
            ::testing::ExitedWithCode(status), "")
            << c.name << " status " << status;
        EXPECT_NE(lastLine(path).find("\"type\":\"exit\",\"status\":" + std::to_string(status)),
                  std::string::npos)
            << lastLine(path);
    }
    std::remove(path.c_str());
}

INSTANTIATE_TEST_SUITE_P(Callers, ProcessExit, ::testing::ValuesIn(kExits),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ProcessShutdown, HostStepsRunFirstLastAddedFirstWhileTheSceneStillExists) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string path = FileUtils::getInstance().getWritablePath() + "process_test_steps.jsonl";
    EXPECT_EXIT(
        {
            Node* node = startScene(path);
            auto report = [](const char* who) {
                std::fprintf(stderr, "%s:%s ", who,
                             Director::getInstance()->getRunningScene() ? "scene" : "none");
            };
            addShutdownStep([report] { report("first"); });
            const int dropped = addShutdownStep([report] { report("dropped"); });
            addShutdownStep([report] { report("last"); });
            removeShutdownStep(dropped);
            node->runAction(CallFunc::create([] { exitProcess(0); }));
            stepFrames(2);
            std::_Exit(99);
        },
        ::testing::ExitedWithCode(0), "^last:scene first:scene $");
    std::remove(path.c_str());
}

}  // namespace
