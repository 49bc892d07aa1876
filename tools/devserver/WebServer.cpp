#include "tools/devserver/WebServer.h"

#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <sys/socket.h>
#include <system_error>

namespace devserver {

namespace {

constexpr std::uintmax_t kMaxPageBytes = 1 << 20;

bool IsPlainSegment(std::string_view segment)
{
    if (segment.empty() || segment.front() == '.')
        return false;
    for (const char c : segment) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                           c == '.' || c == '_' || c == '-';
        if (!plain)
            return false;
    }
    return true;
}

const char* ContentType(const std::filesystem::path& file)
{
    const std::string extension = file.extension().string();
    if (extension == ".css")
        return "text/css";
    if (extension == ".txt")
        return "text/plain";
    // The operator's script pages (.php, .aspx) are plain pages here.
    return "text/html";
}

} // namespace

std::optional<std::filesystem::path> MapWebPath(const std::filesystem::path& root, std::string_view urlPath)
{
    if (urlPath.empty() || urlPath.front() != '/')
        return std::nullopt;
    std::filesystem::path file = root;
    std::string_view rest = urlPath.substr(1);
    while (!rest.empty()) {
        const std::size_t slash = rest.find('/');
        const std::string_view segment = rest.substr(0, slash);
        if (!IsPlainSegment(segment))
            return std::nullopt;
        file /= std::string(segment);
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
    }
    std::error_code ec;
    if (urlPath.back() == '/' || std::filesystem::is_directory(file, ec))
        file /= "index.html";
    // A link inside the folder must not lead out of it.
    const std::filesystem::path realRoot = std::filesystem::canonical(root, ec);
    if (ec)
        return std::nullopt;
    const std::filesystem::path realFile = std::filesystem::canonical(file, ec);
    if (ec || !std::filesystem::is_regular_file(realFile, ec))
        return std::nullopt;
    if (std::mismatch(realRoot.begin(), realRoot.end(), realFile.begin(), realFile.end()).first != realRoot.end())
        return std::nullopt;
    return realFile;
}

WebServer::WebServer() = default;

WebServer::~WebServer() { Stop(); }

bool WebServer::Start(const std::filesystem::path& root, int port, std::string& error)
{
    std::error_code ec;
    if (!std::filesystem::is_directory(root, ec)) {
        error = "no web page folder " + root.string();
        return false;
    }
    m_root = root;
    m_server = std::make_unique<httplib::Server>();
    // The library's default also shares the port (SO_REUSEPORT), which would
    // let a second server on a busy port start and take half the requests.
    m_server->set_socket_options([](int sock) {
        const int yes = 1;
        ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    // Short waits, so that a browser holding a connection open does not hold up Stop.
    m_server->set_keep_alive_timeout(1);
    m_server->set_read_timeout(2, 0);
    if (m_log) {
        m_server->set_logger([this](const httplib::Request& request, const httplib::Response& response) {
            // A page's query as the server took it apart, one key=value per
            // parameter; a form's posted fields stay out of the log.
            std::string query;
            if (request.method == "GET")
                for (const auto& [key, value] : request.params)
                    query += (query.empty() ? "?" : "&") + key + "=" + value;
            std::string line = request.method + " " + request.path + query + " " + std::to_string(response.status);
            for (char& c : line) {
                if (c < 0x20 || c > 0x7E)
                    c = '?';
            }
            m_log(line);
        });
    }
    m_server->Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
        const std::optional<std::filesystem::path> file = MapWebPath(m_root, request.path);
        std::error_code sizeError;
        if (!file || std::filesystem::file_size(*file, sizeError) > kMaxPageBytes || sizeError) {
            response.status = 404;
            response.set_content("<html><body><p>Not found.</p></body></html>\n", "text/html");
            return;
        }
        std::ifstream in(*file, std::ios::binary);
        std::string body((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (!in && !in.eof()) {
            response.status = 500;
            return;
        }
        response.set_content(std::move(body), ContentType(*file));
    });

    if (port == 0) {
        m_port = m_server->bind_to_any_port("127.0.0.1");
        if (m_port <= 0) {
            error = "cannot bind a web port on 127.0.0.1";
            m_server.reset();
            return false;
        }
    } else if (m_server->bind_to_port("127.0.0.1", port)) {
        m_port = port;
    } else {
        error = "cannot bind 127.0.0.1:" + std::to_string(port) + " for the web pages";
        m_server.reset();
        return false;
    }

    m_finished = false;
    m_thread = std::thread([this] {
        m_server->listen_after_bind();
        m_finished = true;
    });
    // Stop only takes effect once the server runs, so wait for it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!m_server->is_running() && !m_finished && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (!m_server->is_running()) {
        error = "the web server did not start";
        Stop();
        return false;
    }
    return true;
}

void WebServer::Stop()
{
    if (m_thread.joinable()) {
        // A stop that comes before the server runs is lost, and a second one
        // is not allowed: stop once it runs.
        bool stopped = false;
        while (!m_finished) {
            if (!stopped && m_server->is_running()) {
                m_server->stop();
                stopped = true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        m_thread.join();
    }
    m_server.reset();
}

} // namespace devserver
