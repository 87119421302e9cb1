#include "platform/host/keys.h"

#include <termkey.h>

#include <array>

#include "platform/host/cp437.h"

namespace platform {
namespace {

constexpr std::size_t kKeyQueueMax = 256;  // PC key bytes held before more are dropped
constexpr int kFunctionKeys = 10;

constexpr std::uint8_t kScanF1 = 0x3B;
constexpr std::uint8_t kScanF11 = 0x85;
constexpr std::uint8_t kScanF12 = 0x86;
constexpr std::uint8_t kScanShiftF1 = 0x54;
constexpr std::uint8_t kScanCtrlF1 = 0x5E;
constexpr std::uint8_t kScanAltF1 = 0x68;
constexpr std::uint8_t kScanShiftTab = 0x0F;
constexpr std::uint8_t kScanAlt1 = 0x78;  // Alt-1 .. Alt-9, Alt-0 = 81h

// Scan codes of the letters, for Alt-letter.
constexpr std::array<std::uint8_t, 26> kLetterScan = {
    0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
    0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};

struct SymKey {
  TermKeySym sym;
  std::uint8_t plain;  // a character, or 0 for an extended key
  std::uint8_t scan;
};

constexpr SymKey kSyms[] = {
    {TERMKEY_SYM_ENTER, 13, 0},    {TERMKEY_SYM_BACKSPACE, 8, 0},   {TERMKEY_SYM_TAB, 9, 0},
    {TERMKEY_SYM_ESCAPE, 27, 0},   {TERMKEY_SYM_SPACE, ' ', 0},     {TERMKEY_SYM_DEL, 8, 0},
    {TERMKEY_SYM_UP, 0, 0x48},     {TERMKEY_SYM_DOWN, 0, 0x50},     {TERMKEY_SYM_LEFT, 0, 0x4B},
    {TERMKEY_SYM_RIGHT, 0, 0x4D},  {TERMKEY_SYM_HOME, 0, 0x47},     {TERMKEY_SYM_END, 0, 0x4F},
    {TERMKEY_SYM_PAGEUP, 0, 0x49}, {TERMKEY_SYM_PAGEDOWN, 0, 0x51}, {TERMKEY_SYM_INSERT, 0, 0x52},
    {TERMKEY_SYM_DELETE, 0, 0x53}, {TERMKEY_SYM_BEGIN, 0, 0x4C},    {TERMKEY_SYM_KPENTER, 13, 0},
};

// The PC key of a decoded key: appends 0, 1 or 2 bytes.
void PcKey(const TermKeyKey& k, std::deque<std::uint8_t>& out) {
  const bool alt = k.modifiers & TERMKEY_KEYMOD_ALT;
  const bool ctrl = k.modifiers & TERMKEY_KEYMOD_CTRL;
  const bool shift = k.modifiers & TERMKEY_KEYMOD_SHIFT;
  auto extended = [&](std::uint8_t scan) {
    out.push_back(0);
    out.push_back(scan);
  };
  switch (k.type) {
    case TERMKEY_TYPE_UNICODE: {
      char32_t u = static_cast<char32_t>(k.code.codepoint);
      if (alt) {
        if (u >= 'a' && u <= 'z') return extended(kLetterScan[u - 'a']);
        if (u >= 'A' && u <= 'Z') return extended(kLetterScan[u - 'A']);
        if (u >= '1' && u <= '9') return extended(static_cast<std::uint8_t>(kScanAlt1 + u - '1'));
        if (u == '0') return extended(static_cast<std::uint8_t>(kScanAlt1 + 9));
        return;
      }
      if (ctrl) {
        if (u >= 'a' && u <= 'z') u -= 'a' - 'A';
        if (u >= '@' && u <= '_') out.push_back(static_cast<std::uint8_t>(u - '@'));
        if (u == ' ') out.push_back(0);  // Ctrl-Space: NUL, the BIOS's 0 and 3
        if (u == ' ') out.push_back(3);
        return;
      }
      if (auto c = UnicodeToCp437(u)) out.push_back(*c);
      return;
    }
    case TERMKEY_TYPE_FUNCTION: {
      int n = k.code.number;
      if (n >= 1 && n <= kFunctionKeys) {
        std::uint8_t base = alt ? kScanAltF1 : ctrl ? kScanCtrlF1 : shift ? kScanShiftF1 : kScanF1;
        return extended(static_cast<std::uint8_t>(base + n - 1));
      }
      if (n == 11) return extended(kScanF11);
      if (n == 12) return extended(kScanF12);
      return;
    }
    case TERMKEY_TYPE_KEYSYM:
      if (k.code.sym == TERMKEY_SYM_TAB && shift) return extended(kScanShiftTab);
      for (const SymKey& s : kSyms) {
        if (s.sym != k.code.sym) continue;
        if (s.plain) {
          out.push_back(s.plain);
        } else {
          extended(s.scan);
        }
        return;
      }
      return;
    default:  // mouse, positions, modes: not keys
      return;
  }
}

}  // namespace

KeyDecoder::KeyDecoder(const char* term) {
  tk_ = termkey_new_abstract(term ? term : "xterm", TERMKEY_FLAG_UTF8);
  if (!tk_) tk_ = termkey_new_abstract("xterm", TERMKEY_FLAG_UTF8);
  if (tk_) termkey_set_canonflags(tk_, termkey_get_canonflags(tk_) | TERMKEY_CANON_DELBS);
}

KeyDecoder::~KeyDecoder() {
  if (tk_) termkey_destroy(tk_);
}

int KeyDecoder::EscapeWaitMs() const {
  return tk_ ? termkey_get_waittime(tk_) : 0;
}

void KeyDecoder::Feed(std::string_view bytes) {
  if (!tk_) return;
  while (!bytes.empty()) {
    std::size_t n = termkey_push_bytes(tk_, bytes.data(), bytes.size());
    if (n == 0) {
      Drain(true);  // the decoder's buffer is full of something it cannot use
      n = termkey_push_bytes(tk_, bytes.data(), bytes.size());
      if (n == 0) return;
    }
    bytes.remove_prefix(n);
    Drain(false);
  }
}

void KeyDecoder::Timeout() {
  if (tk_ && partial_) Drain(true);
}

void KeyDecoder::Drain(bool force) {
  TermKeyKey key;
  for (;;) {
    TermKeyResult res = force ? termkey_getkey_force(tk_, &key) : termkey_getkey(tk_, &key);
    if (res == TERMKEY_RES_KEY) {
      if (keys_.size() < kKeyQueueMax) PcKey(key, keys_);
      continue;
    }
    partial_ = res == TERMKEY_RES_AGAIN;
    return;
  }
}

std::uint8_t KeyDecoder::TakeByte() {
  if (keys_.empty()) return 0;
  std::uint8_t b = keys_.front();
  keys_.pop_front();
  return b;
}

}  // namespace platform
