// A real web server (nginx from Debian) and a flaky proxy of the tests' own
// (flaky_proxy.py), both on loopback, for the tests of land read from a
// server. nginx runs as the user running the tests (scripts/serve_land.sh),
// its configuration, pid and logs in a scratch folder, an access log line
// per request with its Range header and status.
#pragma once
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/temp_dir.h"

extern char** environ;

namespace served_test {

constexpr const char* kNginx = "/usr/sbin/nginx";

inline bool Answers(int port) {
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(uint16_t(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool connected = connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(s);
    return connected;
}

inline int FreePort() {
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
    getsockname(s, reinterpret_cast<sockaddr*>(&address), &size);
    close(s);
    return ntohs(address.sin_port);
}

inline pid_t Spawn(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    return posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) == 0 ? pid : -1;
}

inline void StopProcess(pid_t& pid) {
    if (pid <= 0) return;
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    pid = -1;
}

inline std::vector<std::string> Lines(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Serves folder `Root()` at http://127.0.0.1:Port()/ through
// scripts/serve_land.sh.
class Nginx {
public:
    Nginx() : port_(FreePort()) {}
    ~Nginx() { Stop(); }

    // False when nginx is missing (scripts/setup.sh installs it) or does not answer.
    bool Start() {
        if (access(kNginx, X_OK) != 0) {
            ADD_FAILURE() << kNginx << " is missing: scripts/setup.sh installs nginx-light";
            return false;
        }
        pid_ = Spawn(
            {"/bin/bash", QS_SOURCE_DIR "/scripts/serve_land.sh", root_.Path(), std::to_string(port_), state_.Path()});
        for (int i = 0; i < 500 && !Answers(port_); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_TRUE(Answers(port_)) << "nginx does not answer; see " << state_.Path("error.log");
        return Answers(port_);
    }
    void Stop() { StopProcess(pid_); }

    std::string Root(const std::string& name = "") const { return root_.Path(name); }
    std::string Url(const std::string& name) const { return "http://127.0.0.1:" + std::to_string(port_) + "/" + name; }
    int Port() const { return port_; }
    // One line per request: METHOD URI "RANGE" STATUS BYTES.
    std::vector<std::string> Log() const { return Lines(state_.Path("access.log")); }

private:
    TempDir state_{"nginx"}, root_{"www"};
    int port_;
    pid_t pid_ = -1;
};

// Passes requests to a server and spoils some: SetFault("cut 3") and the
// other kinds of flaky_proxy.py.
class FlakyProxy {
public:
    explicit FlakyProxy(int upstreamPort) {
        SetFault("pass");
        pid_ = Spawn({"/usr/bin/python3", QS_SOURCE_DIR "/tests/stream/flaky_proxy.py", folder_.Path("port"),
                      std::to_string(upstreamPort), folder_.Path("fault")});
        for (int i = 0; i < 500 && port_ == 0; ++i) {
            std::ifstream in(folder_.Path("port"));
            if (!(in >> port_)) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        EXPECT_NE(port_, 0) << "the proxy did not start";
    }
    ~FlakyProxy() { Stop(); }
    void Stop() { StopProcess(pid_); }  // its connections close
    void SetFault(const std::string& fault) { folder_.Write("fault", fault); }
    std::string Url(const std::string& name) const { return "http://127.0.0.1:" + std::to_string(port_) + "/" + name; }
    size_t Spoiled() const { return Lines(folder_.Path("fault.spoiled")).size(); }

private:
    TempDir folder_{"proxy"};
    pid_t pid_ = -1;
    int port_ = 0;
};

}  // namespace served_test
