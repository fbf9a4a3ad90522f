/*
 * Runs one background thread that accepts loopback connections on a kernel-chosen port, reads each
 * request head, stores it under a mutex, then passes the socket to the test's handler and closes
 * it. Connections are served one after another on that thread, so a slow handler delays the next
 * accept. The stop flag is shared with handlers so long writes can end when the server is
 * destroyed.
 */
#pragma once

// A loopback TCP server for hostile-answer tests: each connection's request
// head is read, then the handler writes whatever bytes it wants (slowly,
// cut short, nothing at all) and the connection is closed.

#include <arpa/inet.h>
#include <atomic>
#include <functional>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace kivaro::teste {

class ServidorBruto {
public:
    // Writes on the connection; `parar` turns true when the server is closing.
    using Tratador = std::function<void(int fd, const std::string& requisicao, const std::atomic<bool>& parar)>;

    explicit ServidorBruto(Tratador t) : tratador_(std::move(t)) {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        const int um = 1;
        ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &um, sizeof um);
        // Zero-initialised, so sin_port is 0 and bind lets the kernel pick a free port, which
        // getsockname then reads back into porta_.
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(fd_, 16);
        socklen_t n = sizeof a;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &n);
        porta_ = ntohs(a.sin_port);
        t_ = std::thread([this] { laco(); });
    }
    ~ServidorBruto() {
        // The flag is raised before the socket is shut so that laco sees it and leaves the loop;
        // join then waits for any handler still running.
        parar_ = true;
        ::shutdown(fd_, SHUT_RDWR);
        ::close(fd_);
        if (t_.joinable()) t_.join();
    }
    ServidorBruto(const ServidorBruto&) = delete;
    ServidorBruto& operator=(const ServidorBruto&) = delete;

    int porta() const { return porta_; }
    std::string url(const std::string& caminho = "r") const {
        return "http://127.0.0.1:" + std::to_string(porta_) + "/" + caminho;
    }
    // The last request head received.
    std::string ultimaRequisicao() const {
        std::lock_guard<std::mutex> l(m_);
        return ultima_;
    }

    static void enviar(int fd, const std::string& s) { ::send(fd, s.data(), s.size(), MSG_NOSIGNAL); }

private:
    void laco() {
        while (!parar_) {
            pollfd p{fd_, POLLIN, 0};
            // The 100 ms timeout bounds how long a stop request goes unnoticed while no client
            // connects.
            if (::poll(&p, 1, 100) <= 0) continue;
            const int c = ::accept(fd_, nullptr, nullptr);
            if (c < 0) continue;
            std::string r;
            char buf[4096];
            // Reads until the blank line that ends the head, or until the peer closes or fails;
            // bytes after it in the same read stay in r.
            while (r.find("\r\n\r\n") == std::string::npos) {
                const ssize_t k = ::recv(c, buf, sizeof buf, 0);
                if (k <= 0) break;
                r.append(buf, static_cast<size_t>(k));
            }
            {
                std::lock_guard<std::mutex> l(m_);
                ultima_ = r;
            }
            tratador_(c, r, parar_);
            ::shutdown(c, SHUT_RDWR);
            ::close(c);
        }
    }

    Tratador tratador_;
    int fd_ = -1;
    int porta_ = 0;
    std::atomic<bool> parar_{false};
    std::thread t_;
    mutable std::mutex m_;
    std::string ultima_;
};

} // namespace kivaro::teste
