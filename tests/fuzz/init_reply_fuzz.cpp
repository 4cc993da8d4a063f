// libFuzzer harness for the server's init reply as the app reads it: the
// nesting limit, JSON parsing, the fields stored in Util, the popup list saved
// to the store and the image queue. The image requests the reply asks for go
// to a proxy on loopback that refuses them and are cancelled, so nothing
// reaches the network and no fuzzed host name is looked up; the store and any
// file go to a folder of the harness's own.
//
//   ./tamiro fuzz init_reply SECONDS      (README: "Fuzzing")

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "Classes/net/CommonRPC.h"
#include "engine/base/Log.h"
#include "engine/base/Ref.h"
#include "engine/net/HttpClient.h"
#include "engine/net/HttpResponse.h"
#include "engine/platform/FileUtils.h"

using namespace engine;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    setLogToStderr(false);
    // Every request goes to a proxy port that refuses at once: no fuzzed host name is ever looked up.
    for (const char* name : {"http_proxy", "https_proxy", "HTTPS_PROXY", "ALL_PROXY"})
        ::setenv(name, "http://127.0.0.1:9", 1);
    ::unsetenv("no_proxy");
    ::unsetenv("NO_PROXY");
    FileUtils::getInstance().setWritablePath("/tmp/tamiro-init-reply-fuzz-" + std::to_string(::getpid()));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    HttpResponse reply;
    reply.succeeded = true;
    reply.statusCode = 200;
    reply.body.assign(reinterpret_cast<const char*>(data), size);
    CommonRPC::getInstance()->onHttpInitResultData(HttpClient::getInstance(), reply);
    HttpClient::getInstance()->cancelAll();
    // A fresh client each time: the image queue is the client's, and it must not grow across inputs.
    delete CommonRPC::_instance;
    CommonRPC::_instance = nullptr;
    AutoreleasePool::current().drain();
    return 0;
}
