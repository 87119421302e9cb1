// The sysop's key decoder: terminal byte sequences (through libtermkey) to
// the PC keys the BIOS gives, with a lone ESC told by time; used by the host
// console; see keys.h.
#include "platform/host/keys.h"

#include <termkey.h>

#include <array>
#include <cstring>

#include "platform/cp437.h"

namespace platform {
namespace {

constexpr std::size_t kKeyQueueMax = 256;  // PC key bytes held before more are dropped
constexpr int kFunctionKeys = 10;
constexpr char kCsiFinalFirst = 0x40;     // a CSI sequence ends at the first byte from here
constexpr char kCsiFinalLast = 0x7F;      // to here, as libtermkey reads it
constexpr std::size_t kCsiHeldMax = 32;   // a longer CSI sequence is no key: dropped
constexpr std::size_t kCsiDigitsMax = 6;  // a longer parameter overflows libtermkey's int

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
  // libtermkey may hand over a key of garbage (a table read out of its
  // bounds): the kind and the key symbol are read as plain integers, so an
  // out-of-range value is simply no key.
  int type = 0, sym = 0;
  std::memcpy(&type, &k.type, sizeof type);
  std::memcpy(&sym, &k.code.sym, sizeof sym);
  switch (type) {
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
      if (sym == TERMKEY_SYM_TAB && shift) return extended(kScanShiftTab);
      for (const SymKey& s : kSyms) {
        if (s.sym != sym) continue;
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

// libtermkey 0.22 looks a CSI sequence up in its key tables with the bytes
// between ESC [ and the final byte in the index when any of them is not a
// digit, ';' or ':' (a CSI being ESC [ or the one byte 9Bh; a private marker '<' to '?', as in a
// terminal's reports and mouse events, an intermediate byte 20h-2Fh, or any control or high byte,
// since it reads on to the first byte 40h-7Fh): it reads past its tables, giving a key of garbage
// or a crash. No key is sent so, so such sequences are dropped here up to that final byte; ESC, ESC
// [ and the parameters after it are held back until the sequence's kind shows.
void KeyDecoder::Feed(std::string_view bytes) {
  if (!tk_) return;
  std::string pass;
  for (char c : bytes) {
    const bool final = c >= kCsiFinalFirst && c <= kCsiFinalLast;
    if (dropping_) {
      if (final) dropping_ = false;
      continue;
    }
    const auto u = static_cast<unsigned char>(c);
    if (utf8_left_ > 0 && u >= 0x80 && u < 0xC0) {  // inside a character: no CSI
      --utf8_left_;
      pass += c;
      continue;
    }
    // Continuation bytes due after a lead byte, as libtermkey counts them.
    utf8_left_ = u >= 0xFE   ? 0
                 : u >= 0xFC ? 5
                 : u >= 0xF8 ? 4
                 : u >= 0xF0 ? 3
                 : u >= 0xE0 ? 2
                 : u >= 0xC0 ? 1
                             : 0;
    if (held_.size() >= 2 || held_ == "\x9b") {  // a CSI and plain parameters so far
      const bool plain = (c >= '0' && c <= '9') || c == ';' || c == ':';
      const std::size_t digits = held_.size() - 1 - held_.find_last_not_of("0123456789");
      if (plain && held_.size() < kCsiHeldMax && (c < '0' || c > '9' || digits < kCsiDigitsMax)) {
        held_ += c;
        continue;
      }
      if (!final) {
        held_.clear();
        dropping_ = true;
        // The byte that starts the drop is no character's lead: a 9Bh after
        // the drop is a CSI again, not a continuation byte.
        utf8_left_ = 0;
        // An ESC before the sequence (a meta ESC) must not meet what follows
        // it: libtermkey gives what it holds now as keys.
        Push(pass);
        pass.clear();
        Drain(true);
        continue;
      }
      pass += held_;
      pass += c;
      held_.clear();
      continue;
    }
    if (held_ == "\x1b" && c == '[') {
      held_ += c;
      continue;
    }
    pass += held_;
    held_.clear();
    if (c == '\x1b' || c == '\x9b') {  // ESC, or the one-byte CSI
      held_ += c;
    } else {
      pass += c;
    }
  }
  Push(pass);
  if (!held_.empty() || dropping_) partial_ = true;
}

void KeyDecoder::Push(std::string_view bytes) {
  while (!bytes.empty()) {
    // libtermkey takes what fits in its buffer; a full buffer gives 0 or,
    // from some states, (size_t)-1.
    auto push = [&] {
      std::size_t n = termkey_push_bytes(tk_, bytes.data(), bytes.size());
      return n > bytes.size() ? 0 : n;
    };
    std::size_t n = push();
    if (n == 0) {
      Drain(true);  // the decoder's buffer is full of something it cannot use
      n = push();
      if (n == 0) return;
    }
    bytes.remove_prefix(n);
    Drain(false);
  }
}

void KeyDecoder::Timeout() {
  if (!tk_ || !partial_) return;
  dropping_ = false;  // a sequence cut off: the next byte starts afresh
  std::string held;
  held.swap(held_);
  Push(held);
  Drain(true);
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
