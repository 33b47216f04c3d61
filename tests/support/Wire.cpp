#include "Wire.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <cstring>

namespace wire {

namespace {

// The quoted arguments of a script call starting at `AOpen` (just after its "("), up to the
// closing parenthesis: each argument between `AQuote` characters.
std::vector<std::string> QuotedArguments(std::string_view AText, std::size_t AOpen, char AQuote,
                                         std::size_t AMax) {
  std::vector<std::string> arguments;
  std::size_t pos = AOpen;
  while (arguments.size() < AMax && pos < AText.size()) {
    while (pos < AText.size() && (AText[pos] == ' ' || AText[pos] == ','))
      ++pos;
    if (pos >= AText.size() || AText[pos] != AQuote)
      break;
    const std::size_t end = AText.find(AQuote, pos + 1);
    if (end == std::string_view::npos)
      break;
    arguments.emplace_back(AText.substr(pos + 1, end - pos - 1));
    pos = end + 1;
  }
  return arguments;
}

bool Alphanumeric(const std::string& AText, std::size_t ALength) {
  return AText.size() == ALength && std::all_of(AText.begin(), AText.end(), [](char c) {
           return std::isalnum(static_cast<unsigned char>(c)) != 0;
         });
}

} // namespace

// ---- frames

std::string ClientFrame(std::uint8_t AFirst, std::string_view APayload,
                        std::optional<std::array<std::uint8_t, 4>> AMask) {
  const std::uint64_t length = APayload.size();
  const std::uint8_t masked = AMask ? 0x80 : 0;
  std::string frame;
  frame.reserve(14 + APayload.size());
  frame += static_cast<char>(AFirst);
  if (length < 126) {
    frame += static_cast<char>(masked | length);
  } else if (length <= 0xFFFF) {
    frame += static_cast<char>(masked | 126);
    frame += static_cast<char>(length >> 8);
    frame += static_cast<char>(length & 0xFF);
  } else {
    frame += static_cast<char>(masked | 127);
    for (int shift = 56; shift >= 0; shift -= 8)
      frame += static_cast<char>((length >> shift) & 0xFF);
  }
  if (!AMask) {
    frame += APayload;
    return frame;
  }
  for (const std::uint8_t byte : *AMask)
    frame += static_cast<char>(byte);
  const std::size_t start = frame.size();
  frame.resize(start + APayload.size());
  for (std::size_t i = 0; i < APayload.size(); ++i)
    frame[start + i] = static_cast<char>(static_cast<std::uint8_t>(APayload[i]) ^ (*AMask)[i % 4]);
  return frame;
}

std::size_t FrameHeadSize(std::uint8_t ASecond) {
  const std::uint8_t length = ASecond & 0x7F;
  const std::size_t size = length == 127 ? 10 : length == 126 ? 4 : 2;
  return size + ((ASecond & 0x80) != 0 ? 4 : 0);
}

std::optional<TFrameHead> ReadFrameHead(std::string_view ABytes) {
  if (ABytes.size() < 2)
    return std::nullopt;
  const auto second = static_cast<std::uint8_t>(ABytes[1]);
  TFrameHead head;
  head.First = static_cast<std::uint8_t>(ABytes[0]);
  head.Masked = (second & 0x80) != 0;
  head.Size = FrameHeadSize(second);
  if (ABytes.size() < head.Size)
    return std::nullopt;
  head.Length = second & 0x7F;
  if (head.Length >= 126) {
    const std::size_t digits = head.Length == 126 ? 2 : 8;
    head.Length = 0;
    for (std::size_t i = 2; i < 2 + digits; ++i)
      head.Length = (head.Length << 8) | static_cast<std::uint8_t>(ABytes[i]);
  }
  return head;
}

std::string UpgradeRequest(std::string_view APath, std::string_view AHost, std::string_view AKey) {
  std::string request = "GET ";
  request += APath;
  request += " HTTP/1.1\r\nHost: ";
  request += AHost;
  request += "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: ";
  request += AKey;
  request += "\r\nSec-WebSocket-Version: 13\r\n\r\n";
  return request;
}

// ---- pages

std::string TPage::EventID(std::string_view AControl) const {
  return EventIDAfter("", AControl);
}

std::string TPage::EventIDAfter(std::string_view AMarker, std::string_view AControl) const {
  // ExecEvent('UUID', 'TOKEN', 'FORMUUID', 'control', 'EVENTID', ...
  std::size_t pos = AMarker.empty() ? 0 : Body.find(AMarker);
  if (pos == std::string::npos)
    return {};
  while ((pos = Body.find("ExecEvent('", pos)) != std::string::npos) {
    pos += std::strlen("ExecEvent(");
    const std::vector<std::string> arguments = QuotedArguments(Body, pos, '\'', 5);
    if (arguments.size() == 5 && arguments[3] == AControl)
      return arguments[4];
  }
  return {};
}

std::vector<std::vector<std::string>> TPage::Calls(std::string_view AFunction) const {
  std::vector<std::vector<std::string>> calls;
  std::size_t pos = 0;
  while ((pos = Body.find(AFunction, pos)) != std::string::npos) {
    pos += AFunction.size();
    calls.push_back(QuotedArguments(Body, pos, '\'', 16));
  }
  return calls;
}

TPage ReadPage(std::string ABody) {
  TPage page;
  // The focus reporting call names the session, its token and the page form:
  // ExecEvent("UUID", "TOKEN", "FORMUUID", "FORMUUID", "ComponentFocused", ...
  const std::size_t focused = ABody.find("\"ComponentFocused\"");
  const std::size_t call =
      focused == std::string::npos ? std::string::npos : ABody.rfind("ExecEvent(", focused);
  if (call != std::string::npos) {
    const std::vector<std::string> arguments =
        QuotedArguments(ABody, call + std::strlen("ExecEvent("), '"', 3);
    if (arguments.size() == 3 && Alphanumeric(arguments[0], 12) && Alphanumeric(arguments[1], 24) &&
        !arguments[2].empty()) {
      page.UUID = arguments[0];
      page.Token = arguments[1];
      page.FormUUID = arguments[2];
    }
  }
  page.Body = std::move(ABody);
  return page;
}

std::string SocketPath(const TPage& APage) {
  return "/websocket/connectionparams?token=" + APage.Token + "&facetsession=" + APage.UUID +
         "&channelname=FacetCallBack";
}

// ---- messages

std::string EventMessage(const TPage& APage, const std::string& AID, const std::string& AEventID,
                         const std::string& AParameters, bool ALockClient, const std::string& AName,
                         const std::string& AType) {
  const nlohmann::json message = {
      {"type", AType},
      {"name", AName},
      {"wait", AName == "GetFromEvent"},
      {"parameters", nlohmann::json::array({{{"UUID", APage.UUID}},
                                            {{"Token", APage.Token}},
                                            {{"FormUUID", APage.FormUUID}},
                                            {{"ID", AID}},
                                            {{"EventID", AEventID}},
                                            {{"Parameters", AParameters}},
                                            {{"LockClient", ALockClient}}})}};
  return message.dump();
}

std::string CallBackMessage(const TPage& APage, const std::string& ACallBackID,
                            const std::string& AParameters, bool ALockClient) {
  const nlohmann::json message = {
      {"type", "function"},
      {"name", "CallBack"},
      {"wait", false},
      {"parameters", nlohmann::json::array({{{"UUID", APage.UUID}},
                                            {{"Token", APage.Token}},
                                            {{"FormUUID", APage.FormUUID}},
                                            {{"CallBackID", ACallBackID}},
                                            {{"Parameters", AParameters}},
                                            {{"LockClient", ALockClient}}})}};
  return message.dump();
}

std::string StatesParameter(const std::vector<std::pair<std::string, std::string>>& ATexts) {
  nlohmann::json states = nlohmann::json::array();
  for (const auto& [id, text] : ATexts)
    states.push_back({{"id", id}, {"text", text}});
  return "FacetComponentsStatus=" + states.dump();
}

std::string TestFormStates(const std::string& AName, bool AChecked, const std::string& AColour) {
  const nlohmann::json states =
      nlohmann::json::array({{{"id", "EDTNAME"}, {"text", AName}},
                             {{"id", "CHKAGREE"}, {"checked", AChecked}},
                             {{"id", "CMBCOLOUR"}, {"selecteditemindex", AColour}},
                             {{"id", "BTNREAD"}},
                             {{"id", "BTNASK"}},
                             {{"id", "LBLRESULT"}}});
  return "FacetComponentsStatus=" + states.dump();
}

} // namespace wire
