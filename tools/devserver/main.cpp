// A local stand-in for the maker's servers, for play and tests: the policy web
// pages for now; the RPC, report and file roles join as the app's server
// client grows. One loopback port serves every role.
//
//   tamiro_devserver [--port N] [--root DIR]
#include <httplib.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

httplib::Server* g_server = nullptr;

const char* pageTitle(const std::string& lang, const std::string& page) {
    if (lang == "kr") return page == "service" ? "서비스 이용 약관" : "개인정보 처리방침";
    return page == "service" ? "Terms of Service" : "Privacy Policy";
}

void servePolicy(httplib::Server& server) {
    server.Get(R"(/policy/(kr|en)/(service|privacy)/?)",
               [](const httplib::Request& req, httplib::Response& res) {
                   const std::string lang = req.matches[1], page = req.matches[2];
                   std::string html = "<!doctype html><meta charset=\"utf-8\"><title>";
                   html += pageTitle(lang, page);
                   html += "</title><h1>";
                   html += pageTitle(lang, page);
                   html += "</h1><p>Local development copy.</p>";
                   res.set_content(html, "text/html; charset=utf-8");
               });
}

}  // namespace

int main(int argc, char** argv) {
    int port = 18080;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--port" && i + 1 < argc) port = std::atoi(argv[++i]);
    }
    httplib::Server server;
    g_server = &server;
    servePolicy(server);
    server.Get("/health",
               [](const httplib::Request&, httplib::Response& res) { res.set_content("ok", "text/plain"); });
    std::signal(SIGTERM, [](int) { g_server->stop(); });
    std::signal(SIGINT, [](int) { g_server->stop(); });
    std::fprintf(stderr, "devserver: listening on 127.0.0.1:%d\n", port);
    if (!server.listen("127.0.0.1", port)) {
        std::fprintf(stderr, "devserver: cannot listen on port %d\n", port);
        return 1;
    }
    return 0;
}
