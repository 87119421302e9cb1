// Bounded texts of code page 437 bytes.
//
// Every text field and argument of the kit and the door has a declared
// maximum length of at most 255 characters. Assigning a longer value keeps its
// first N characters and drops the rest without notice: that truncation
// happens here and nowhere else. Texts are never converted to UTF-8 inside the
// kit; only the host console and the tests translate.
#pragma once

#include <algorithm>
#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>
#include <string_view>

namespace platform {

inline constexpr std::size_t kMaxText = 255;  // the longest text there is

template <std::size_t N>
class Text {
  static_assert(N >= 1 && N <= kMaxText, "a text holds 1 to 255 characters");

 public:
  static constexpr std::size_t kMax = N;

  constexpr Text() = default;
  constexpr Text(std::string_view s) { Assign(s); }               // NOLINT: implicit by design
  constexpr Text(const char* s) { Assign(std::string_view(s)); }  // NOLINT
  Text(const std::string& s) { Assign(s); }                       // NOLINT
  template <std::size_t M>
  Text(const Text<M>& other) {  // NOLINT
    Assign(other.view());
  }

  Text& operator=(std::string_view s) {
    Assign(s);
    return *this;
  }
  Text& operator=(const char* s) { return *this = std::string_view(s); }
  Text& operator=(const std::string& s) { return *this = std::string_view(s); }
  template <std::size_t M>
  Text& operator=(const Text<M>& other) {
    return *this = other.view();
  }

  // Keeps the first N characters of s. Constant expressions may use it, so
  // that tables of texts can be constant data.
  constexpr void Assign(std::string_view s) {
    len_ = static_cast<std::uint8_t>(std::min(s.size(), N));
    std::copy_n(s.data(), len_, data_.data());
  }

  std::string_view view() const { return {data_.data(), len_}; }
  operator std::string_view() const { return view(); }  // NOLINT
  std::string str() const { return std::string(view()); }
  const char* data() const { return data_.data(); }
  std::size_t size() const { return len_; }
  std::size_t length() const { return len_; }
  bool empty() const { return len_ == 0; }
  void clear() { len_ = 0; }

  // Character access, counting from 0. Bytes are handed out unsigned.
  std::uint8_t at(std::size_t i) const { return static_cast<std::uint8_t>(data_[i]); }
  char operator[](std::size_t i) const { return data_[i]; }
  void set(std::size_t i, char c) { data_[i] = c; }

  // Appends what still fits.
  Text& operator+=(std::string_view s) {
    std::size_t n = std::min(s.size(), N - len_);
    std::memcpy(data_.data() + len_, s.data(), n);
    len_ = static_cast<std::uint8_t>(len_ + n);
    return *this;
  }
  Text& operator+=(char c) { return *this += std::string_view(&c, 1); }

  friend bool operator==(const Text& a, std::string_view b) { return a.view() == b; }
  template <std::size_t M>
  friend bool operator==(const Text& a, const Text<M>& b) {
    return a.view() == b.view();
  }

 private:
  std::array<char, N> data_{};
  std::uint8_t len_ = 0;
};

// Concatenation yields an unbounded string; assigning it to a Text cuts it.
template <std::size_t N>
std::string operator+(const Text<N>& a, std::string_view b) {
  std::string r(a.view());
  r += b;
  return r;
}
template <std::size_t N>
std::string operator+(std::string_view a, const Text<N>& b) {
  std::string r(a);
  r += b.view();
  return r;
}
template <std::size_t N>
std::string operator+(const char* a, const Text<N>& b) {
  return std::string_view(a) + b;
}
template <std::size_t N>
std::string operator+(const std::string& a, const Text<N>& b) {
  return std::string_view(a) + b;
}
template <std::size_t N, std::size_t M>
std::string operator+(const Text<N>& a, const Text<M>& b) {
  return a + b.view();
}
template <std::size_t N>
std::string operator+(const Text<N>& a, char c) {
  return a + std::string_view(&c, 1);
}

template <std::size_t N>
std::ostream& operator<<(std::ostream& os, const Text<N>& t) {
  return os << t.view();
}

using Str255 = Text<255>;

}  // namespace platform
