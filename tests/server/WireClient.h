#pragma once

// A blocking client of the server over a real socket: raw HTTP, and WebSocket frames masked as a
// browser masks them.

#include "support/Wire.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace servertest {

// A blocking client socket with a receive timeout, so a test never hangs on a silent server.
class TClient {
public:
  // `AFrom` is the local address the client speaks from (a second loopback address plays
  // another client).
  explicit TClient(int APort, std::chrono::seconds ATimeout = std::chrono::seconds(10),
                   const char* AFrom = nullptr) {
    FSocket = ::socket(AF_INET, SOCK_STREAM, 0);
    timeval timeout{static_cast<time_t>(ATimeout.count()), 0};
    ::setsockopt(FSocket, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    if (AFrom != nullptr) {
      sockaddr_in local{};
      local.sin_family = AF_INET;
      ::inet_pton(AF_INET, AFrom, &local.sin_addr);
      ::bind(FSocket, reinterpret_cast<sockaddr*>(&local), sizeof local);
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(APort));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    Connected = ::connect(FSocket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  }
  ~TClient() { ::close(FSocket); }
  TClient(const TClient&) = delete;
  TClient& operator=(const TClient&) = delete;

  bool Send(std::string_view AData) {
    while (!AData.empty()) {
      const ssize_t n = ::send(FSocket, AData.data(), AData.size(), MSG_NOSIGNAL);
      if (n <= 0)
        return false;
      AData.remove_prefix(static_cast<size_t>(n));
    }
    return true;
  }
  // Everything until the server closes (or the timeout).
  std::string ReadAll() {
    std::string text;
    char buffer[16384];
    for (;;) {
      const ssize_t n = ::recv(FSocket, buffer, sizeof buffer, 0);
      if (n <= 0)
        return text;
      text.append(buffer, static_cast<size_t>(n));
    }
  }
  // Whether the server closed the connection (reading gives end of stream or a reset).
  bool ClosedByServer() {
    char buffer[4096];
    for (;;) {
      const ssize_t n = ::recv(FSocket, buffer, sizeof buffer, 0);
      if (n == 0)
        return true;
      if (n < 0)
        return errno == ECONNRESET;
    }
  }
  std::optional<std::string> ReadExactly(size_t ACount) {
    std::string text;
    while (text.size() < ACount) {
      char buffer[16384];
      const ssize_t n = ::recv(FSocket, buffer, std::min(sizeof buffer, ACount - text.size()), 0);
      if (n <= 0)
        return std::nullopt;
      text.append(buffer, static_cast<size_t>(n));
    }
    return text;
  }
  // The head of a response, up to its empty line.
  std::optional<std::string> ReadHead() {
    std::string text;
    while (text.find("\r\n\r\n") == std::string::npos) {
      const std::optional<std::string> byte = ReadExactly(1);
      if (!byte)
        return std::nullopt;
      text += *byte;
    }
    return text;
  }

  // ---- WebSocket

  // Upgrades on `APath`; true when the server switched protocols.
  bool Handshake(const std::string& APath) {
    Send(wire::UpgradeRequest(APath, "127.0.0.1", "dGhlIHNhbXBsZSBub25jZQ=="));
    const std::optional<std::string> head = ReadHead();
    return head && head->find("101 Switching Protocols") != std::string::npos &&
           head->find("s3pPLMBiTxaQ9kYGzzhZRbK+xOo=") != std::string::npos;
  }
  // A frame as a browser sends it: masked (with a fixed key), with the given first byte.
  static std::string ClientFrame(std::string_view APayload, uint8_t AFirst = 0x81,
                                 bool AMasked = true) {
    return wire::ClientFrame(AFirst, APayload,
                             AMasked ? std::optional(std::array<uint8_t, 4>{0x12, 0x34, 0x56, 0x78})
                                     : std::nullopt);
  }
  bool SendText(std::string_view APayload) { return Send(ClientFrame(APayload)); }
  // The next frame from the server: its first byte and payload.  A masked frame, which a server
  // may not send, ends the reading as a silent server does.
  std::optional<std::pair<uint8_t, std::string>> ReadFrame() {
    std::optional<std::string> head = ReadExactly(2);
    if (!head)
      return std::nullopt;
    const std::optional<std::string> rest =
        ReadExactly(wire::FrameHeadSize(static_cast<uint8_t>((*head)[1])) - 2);
    if (!rest)
      return std::nullopt;
    *head += *rest;
    const wire::TFrameHead frame = *wire::ReadFrameHead(*head);
    if (frame.Masked)
      return std::nullopt;
    const std::optional<std::string> payload = ReadExactly(static_cast<size_t>(frame.Length));
    if (!payload)
      return std::nullopt;
    return std::make_pair(frame.First, *payload);
  }
  // The next text frame whose payload contains `APart` (other frames are skipped).
  std::optional<std::string> WaitForText(const std::string& APart) {
    for (;;) {
      const auto frame = ReadFrame();
      if (!frame)
        return std::nullopt;
      if (frame->first == 0x81 && frame->second.find(APart) != std::string::npos)
        return frame->second;
    }
  }

  int Descriptor() const { return FSocket; }
  bool Connected = false;

private:
  int FSocket = -1;
};

} // namespace servertest
