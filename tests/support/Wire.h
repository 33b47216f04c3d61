#pragma once

// The browser's side of the wire, as the server's tests and the load tools both speak it: the
// WebSocket upgrade request, frames masked as a browser masks them, the heads of the frames the
// server sends, what a page tells its browser (its session, token, page form and the event ids
// of its controls), and the messages the page's script sends.  Nothing here touches a socket:
// the tests' blocking client and the load tools' asynchronous one read and write with these.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace wire {

// ---- frames

// A frame as a browser sends it: the first byte (final bit and opcode), the shortest length form,
// and the payload masked with `AMask`; without a mask the payload goes as it is, which no browser
// may send.
std::string ClientFrame(std::uint8_t AFirst, std::string_view APayload,
                        std::optional<std::array<std::uint8_t, 4>> AMask);

// The head of a frame: its first byte, whether it is masked, how many bytes the head takes (the
// mask key included) and the length of its payload.
struct TFrameHead {
  std::uint8_t First = 0;
  bool Masked = false;
  std::size_t Size = 0;
  std::uint64_t Length = 0;
};

// How many bytes the head of a frame takes, from its second byte.
std::size_t FrameHeadSize(std::uint8_t ASecond);
// The head of the frame `ABytes` start with, or nothing while they hold less than the whole head.
std::optional<TFrameHead> ReadFrameHead(std::string_view ABytes);

// The request that upgrades a connection to a WebSocket on `APath`.
std::string UpgradeRequest(std::string_view APath, std::string_view AHost, std::string_view AKey);

// ---- pages

// What a page tells its browser: the session, its token, the page form, and the event ids its
// controls are wired with.
struct TPage {
  std::string UUID;
  std::string Token;
  std::string FormUUID;
  std::string Body;
  // The event id the page wires first for the named control (as written in the page's script),
  // or empty.
  std::string EventID(std::string_view AControl) const;
  // The same, for the first call that comes after `AMarker` in the page (a grid wires several
  // events; the one of its row selection comes after "onCellSelect").
  std::string EventIDAfter(std::string_view AMarker, std::string_view AControl) const;
  // The quoted arguments of every call of `AFunction` ("FacetServer().CallBack(") in the page.
  std::vector<std::vector<std::string>> Calls(std::string_view AFunction) const;
};

// Reads the session, its token and the page form from a page, where the call that reports the
// focus names them; they stay empty when the page names no session.
TPage ReadPage(std::string ABody);

// The path of the page's WebSocket.
std::string SocketPath(const TPage& APage);

// ---- messages

// An event message as the page's script sends it.  A "GetFromEvent" is one the page waits for.
std::string EventMessage(const TPage& APage, const std::string& AID, const std::string& AEventID,
                         const std::string& AParameters, bool ALockClient = false,
                         const std::string& AName = "ExecEvent",
                         const std::string& AType = "procedure");
// A callback message as the page's script sends it.
std::string CallBackMessage(const TPage& APage, const std::string& ACallBackID,
                            const std::string& AParameters, bool ALockClient);

// The states of controls as a page's script sends them with an event: one JSON object per
// control, its element id and what the user typed.
std::string StatesParameter(const std::vector<std::pair<std::string, std::string>>& ATexts);
// The states the test form's page sends with a click: every control of the form, the name edit
// holding `AName`, the check box as given and the colour of index `AColour` chosen.
std::string TestFormStates(const std::string& AName, bool AChecked = false,
                           const std::string& AColour = "0");

} // namespace wire
