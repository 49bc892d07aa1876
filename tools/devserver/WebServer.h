/*
 * The operator's web pages for development: the files under one folder,
 * served over HTTP on 127.0.0.1 only, from a thread of their own. A request
 * path reaches a file only when every segment is a plain name (letters,
 * digits, '.', '_', '-', not starting with '.') and the file, links
 * resolved, lies under the folder; a path ending in '/' is the folder's
 * "index.html". Everything else is answered 404; queries are ignored.
 * The request log, when set, is called from the server's threads. Stop (or
 * the destructor) ends the threads and joins them.
 */
#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

namespace httplib {
class Server;
}

namespace devserver {

// The file under `root` that `urlPath` (already percent-decoded, without its
// query) names, or nullopt when the path is not one of ours.
std::optional<std::filesystem::path> MapWebPath(const std::filesystem::path& root, std::string_view urlPath);

class WebServer {
public:
    WebServer();
    ~WebServer();
    WebServer(const WebServer&) = delete;
    WebServer& operator=(const WebServer&) = delete;

    // Binds 127.0.0.1:port (0 picks a free one) and returns once requests
    // are being answered; false with `error` set when the folder is missing
    // or the port cannot be bound.
    // "GET /path 200" for each request, unprintable bytes shown as '?'.
    // Set before Start.
    void SetRequestLog(std::function<void(const std::string&)> log) { m_log = std::move(log); }
    bool Start(const std::filesystem::path& root, int port, std::string& error);
    int Port() const { return m_port; }
    void Stop();

private:
    std::unique_ptr<httplib::Server> m_server;
    std::thread m_thread;
    std::atomic<bool> m_finished{true};
    std::filesystem::path m_root;
    std::function<void(const std::string&)> m_log;
    int m_port = 0;
};

} // namespace devserver
