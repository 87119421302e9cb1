// The telnet codec over libtelnet: the door's option requests and answers,
// commands taken out of the input, 0xFF doubled in the output; used by the
// host FOSSIL and by the virtual FOSSIL's telnet callers; see telnet.h.
#include "platform/host/telnet.h"

namespace platform {
namespace {

const telnet_telopt_t kOptions[] = {
    {TELNET_TELOPT_ECHO, TELNET_WILL, TELNET_DONT},
    {TELNET_TELOPT_SGA, TELNET_WILL, TELNET_DO},
    {TELNET_TELOPT_BINARY, TELNET_WILL, TELNET_DO},
    {-1, 0, 0},
};

constexpr char kCr = '\r';
constexpr char kLf = '\n';
constexpr char kNul = '\0';
constexpr unsigned char kIac = 0xFF;

}  // namespace

TelnetCodec::TelnetCodec(std::string* wire, std::string* data) : wire_(wire), data_(data) {
  telnet_ = telnet_init(kOptions, &TelnetCodec::OnEvent, 0, this);
}

TelnetCodec::~TelnetCodec() {
  if (telnet_) telnet_free(telnet_);
}

void TelnetCodec::Start() {
  telnet_negotiate(telnet_, TELNET_WILL, TELNET_TELOPT_ECHO);
  telnet_negotiate(telnet_, TELNET_WILL, TELNET_TELOPT_SGA);
  telnet_negotiate(telnet_, TELNET_DO, TELNET_TELOPT_SGA);
  telnet_negotiate(telnet_, TELNET_WILL, TELNET_TELOPT_BINARY);
  telnet_negotiate(telnet_, TELNET_DO, TELNET_TELOPT_BINARY);
}

void TelnetCodec::Receive(std::string_view bytes) {
  telnet_recv(telnet_, bytes.data(), bytes.size());
}

void TelnetCodec::Send(std::string_view bytes) {
  telnet_send(telnet_, bytes.data(), bytes.size());
}

std::size_t TelnetCodec::WireSize(std::string_view bytes) {
  std::size_t n = bytes.size();
  for (char c : bytes)
    if (static_cast<unsigned char>(c) == kIac) ++n;
  return n;
}

void TelnetCodec::Data(const char* p, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    char c = p[i];
    if (after_cr_ && (c == kNul || c == kLf)) {
      after_cr_ = false;
      continue;
    }
    after_cr_ = c == kCr;
    *data_ += c;
  }
}

void TelnetCodec::OnEvent(telnet_t*, telnet_event_t* ev, void* self) {
  auto* codec = static_cast<TelnetCodec*>(self);
  switch (ev->type) {
    case TELNET_EV_DATA:
      codec->Data(ev->data.buffer, ev->data.size);
      break;
    case TELNET_EV_SEND:
      codec->wire_->append(ev->data.buffer, ev->data.size);
      break;
    default:  // negotiation is answered by libtelnet from the option table
      break;
  }
}

}  // namespace platform
