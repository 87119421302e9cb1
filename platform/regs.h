// The register block of a software-interrupt call, as a DOS program fills it.
//
// The kit talks to the FOSSIL driver, the video BIOS, the multiplex interrupt
// and some DOS queries at register level: it fills a block, makes the call and
// reads the answer. The byte halves of AX to DX are reached through the
// accessors below.
#pragma once

#include <cstdint>

namespace platform {

struct Regs {
  std::uint16_t ax = 0, bx = 0, cx = 0, dx = 0;
  std::uint16_t bp = 0, si = 0, di = 0, ds = 0, es = 0, flags = 0;

  static constexpr std::uint8_t Lo(std::uint16_t w) { return static_cast<std::uint8_t>(w & 0xFF); }
  static constexpr std::uint8_t Hi(std::uint16_t w) { return static_cast<std::uint8_t>(w >> 8); }
  static constexpr void SetLo(std::uint16_t& w, std::uint8_t v) {
    w = static_cast<std::uint16_t>((w & 0xFF00) | v);
  }
  static constexpr void SetHi(std::uint16_t& w, std::uint8_t v) {
    w = static_cast<std::uint16_t>((w & 0x00FF) | (v << 8));
  }

  std::uint8_t al() const { return Lo(ax); }
  std::uint8_t ah() const { return Hi(ax); }
  std::uint8_t bl() const { return Lo(bx); }
  std::uint8_t bh() const { return Hi(bx); }
  std::uint8_t cl() const { return Lo(cx); }
  std::uint8_t ch() const { return Hi(cx); }
  std::uint8_t dl() const { return Lo(dx); }
  std::uint8_t dh() const { return Hi(dx); }
  void set_al(std::uint8_t v) { SetLo(ax, v); }
  void set_ah(std::uint8_t v) { SetHi(ax, v); }
  void set_bl(std::uint8_t v) { SetLo(bx, v); }
  void set_bh(std::uint8_t v) { SetHi(bx, v); }
  void set_cl(std::uint8_t v) { SetLo(cx, v); }
  void set_ch(std::uint8_t v) { SetHi(cx, v); }
  void set_dl(std::uint8_t v) { SetLo(dx, v); }
  void set_dh(std::uint8_t v) { SetHi(dx, v); }

  static constexpr std::uint16_t kCarry = 0x0001;  // flags bit: the call failed
};

}  // namespace platform
