// A small HTTP server for tests, on 127.0.0.1 only (an ephemeral port). It serves one
// connection at a time; a handler gets the connection's number (from 0) and says what to do
// with it. It is bounded and stops by itself: requests are read up to kMaxRequestBytes,
// a silent client is dropped after kIdleSeconds, and it stops serving after
// kMaxConnections connections or kIdleSeconds without one; a stalled connection ends after
// kStallSeconds and endless bytes after kEndlessBytes (or the reply's own limit). The
// destructor stops it at once. A server made with QueueOnly() never accepts: connections wait
// in its queue, which holds one (Occupy fills it, so the next connection waits unanswered).
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace test_support {

class LoopbackServer {
public:
    static constexpr size_t kMaxRequestBytes = 64u << 20;
    static constexpr int kMaxConnections = 256;
    static constexpr int kIdleSeconds = 30;
    static constexpr int kStallSeconds = 10;
    static constexpr size_t kEndlessBytes = 4u << 20;

    // What the server does with one connection.
    struct Reply {
        std::string bytes;                 // sent after the request was read, then the socket closes
        bool reset = false;                // close with a reset instead of an orderly close
        bool read_request = true;          // false: act at once, without reading the request
        size_t split = std::string::npos;  // send the bytes up to here, run between, send the rest
        std::function<void()> between;
        int drip_ms = 0;                   // send the bytes one at a time, this far apart
        std::string endless;               // then send this over and over (up to endless_limit)
        size_t endless_limit = kEndlessBytes;
        bool stall = false;                // then send nothing and keep the connection open
    };
    using Handler = std::function<Reply(int connection)>;

    explicit LoopbackServer(Handler handler) : LoopbackServer(std::move(handler), true) {}

    // A listener whose queue takes connections that are never accepted nor read.
    static std::unique_ptr<LoopbackServer> QueueOnly() {
        return std::unique_ptr<LoopbackServer>(new LoopbackServer(nullptr, false));
    }

    // Connects to the queue-only server once, so its queue is full; false when that failed.
    bool Occupy() {
        const int filler = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (filler < 0) return false;
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<uint16_t>(port_));
        if (connect(filler, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            close(filler);
            return false;
        }
        fillers_.push_back(filler);
        return true;
    }

private:
    LoopbackServer(Handler handler, bool serving) : handler_(std::move(handler)) {
        listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (listener_ < 0) return;
        int yes = 1;
        setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = 0;
        socklen_t length = sizeof address;
        if (bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            listen(listener_, serving ? 16 : 0) != 0 ||
            getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            close(listener_);
            listener_ = -1;
            return;
        }
        port_ = ntohs(address.sin_port);
        if (serving) thread_ = std::thread([this] { Serve(); });
    }

public:
    ~LoopbackServer() {
        stopping_ = true;
        if (listener_ >= 0) shutdown(listener_, SHUT_RDWR);  // wakes the waiting accept
        if (thread_.joinable()) thread_.join();
        if (listener_ >= 0) close(listener_);
        for (int filler : fillers_) close(filler);
    }

    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    // 0 when the server could not start listening.
    int Port() const { return port_; }
    std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
    int Connections() const { return connections_.load(); }
    // The requests read so far, in the order of their connections.
    std::vector<std::string> Requests() {
        std::lock_guard<std::mutex> lock(mutex_);
        return requests_;
    }

    // Answers every connection with the same bytes.
    static Handler Always(const std::string& bytes, bool reset = false) {
        return [bytes, reset](int) {
            Reply reply;
            reply.bytes = bytes;
            reply.reset = reset;
            return reply;
        };
    }

private:
    void Serve() {
        while (!stopping_ && connections_.load() < kMaxConnections) {
            pollfd waiting{listener_, POLLIN, 0};
            // The wait goes on until a client comes or the destructor wakes it: a slow client
            // (a program under a sanitizer starting up) may take longer than the idle limit.
            const int ready = poll(&waiting, 1, kIdleSeconds * 1000);
            if (ready < 0 || stopping_) return;
            if (ready == 0) continue;
            const int connection = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (connection < 0) return;
            timeval limit{kIdleSeconds, 0};
            setsockopt(connection, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
            setsockopt(connection, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
            Handle(connections_.fetch_add(1), connection);
        }
    }

    // Reads the header and as many body bytes as its Content-Length names, at most
    // kMaxRequestBytes in all.
    static std::string ReadRequest(int connection) {
        std::string request;
        std::vector<char> buffer(65536);
        size_t wanted = std::string::npos;
        while ((wanted == std::string::npos || request.size() < wanted) && request.size() < kMaxRequestBytes) {
            const ssize_t got = recv(connection, buffer.data(), buffer.size(), 0);
            if (got <= 0) break;
            request.append(buffer.data(), static_cast<size_t>(got));
            const size_t end = request.find("\r\n\r\n");
            if (wanted == std::string::npos && end != std::string::npos) {
                const size_t field = request.find("Content-Length: ");
                const size_t body =
                    field != std::string::npos && field < end ? strtoul(request.c_str() + field + 16, nullptr, 10) : 0;
                wanted = end + 4 + body;
            }
        }
        return request;
    }

    void Handle(int number, int connection) {
        Reply reply = handler_(number);
        if (reply.read_request) {
            std::string request = ReadRequest(connection);
            std::lock_guard<std::mutex> lock(mutex_);
            requests_.push_back(std::move(request));
        }
        const size_t split = reply.split < reply.bytes.size() ? reply.split : reply.bytes.size();
        bool open = Send(connection, reply.bytes.substr(0, split), reply.drip_ms);
        if (reply.between) reply.between();
        open = open && Send(connection, reply.bytes.substr(split), reply.drip_ms);
        for (size_t sent = 0; open && !reply.endless.empty() && sent < reply.endless_limit;
             sent += reply.endless.size()) {
            open = SendAll(connection, reply.endless);
        }
        if (open && reply.stall) {
            // Until the client closes its end (the request was read already) or the limit.
            pollfd waiting{connection, POLLIN, 0};
            poll(&waiting, 1, kStallSeconds * 1000);
        }
        if (reply.reset) {
            linger hard{1, 0};
            setsockopt(connection, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
        } else {
            // Let the client see the end of the stream before the socket goes away.
            shutdown(connection, SHUT_WR);
            char drain[4096];
            while (recv(connection, drain, sizeof drain, 0) > 0) {
            }
        }
        close(connection);
    }

    // Sends the bytes at once, or one by one drip_ms apart; false once the client has gone.
    static bool Send(int connection, const std::string& bytes, int drip_ms) {
        if (drip_ms <= 0) return SendAll(connection, bytes);
        for (char byte : bytes) {
            if (!SendAll(connection, std::string(1, byte))) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(drip_ms));
        }
        return true;
    }

    static bool SendAll(int connection, const std::string& bytes) {
        size_t sent = 0;
        while (sent < bytes.size()) {
            const ssize_t got = send(connection, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (got <= 0) return false;
            sent += static_cast<size_t>(got);
        }
        return true;
    }

    Handler handler_;
    int listener_ = -1;
    int port_ = 0;
    std::thread thread_;
    std::atomic<bool> stopping_{false};
    std::atomic<int> connections_{0};
    std::mutex mutex_;  // guards requests_
    std::vector<std::string> requests_;
    std::vector<int> fillers_;  // the queue-only server's own connections
};

}  // namespace test_support
