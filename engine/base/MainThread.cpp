/*
 * Keeps a mutex-guarded list of tasks that post() fills from any thread and runPending() empties
 * in order of arrival.
 */
#include "engine/base/MainThread.h"

#include <mutex>
#include <thread>
#include <vector>

namespace engine {
namespace {

std::mutex g_mutex;
std::vector<std::function<void()>> g_tasks;
std::thread::id g_mainId = std::this_thread::get_id();

}  // namespace

void MainThread::post(std::function<void()> task) {
    std::lock_guard lock(g_mutex);
    g_tasks.push_back(std::move(task));
}

void MainThread::runPending() {
    std::vector<std::function<void()>> tasks;
    {
        std::lock_guard lock(g_mutex);
        // Taking the whole list in one swap lets the lock go before the tasks run, so a task can
        // call post() without a deadlock.
        tasks.swap(g_tasks);
    }
    for (auto& task : tasks) task();
}

size_t MainThread::pendingCount() {
    std::lock_guard lock(g_mutex);
    return g_tasks.size();
}

bool MainThread::isMainThread() {
    return std::this_thread::get_id() == g_mainId;
}
void MainThread::markMainThread() {
    g_mainId = std::this_thread::get_id();
}

}  // namespace engine
