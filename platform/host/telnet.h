// The telnet side of a caller's connection, over libtelnet: what the door
// wants of the client and the translation of both directions.
//
// Negotiated: the door echoes (WILL ECHO, and DONT to a client offering to
// echo itself), both sides suppress go-ahead (WILL SGA, DO SGA) and both send
// binary (WILL BINARY, DO BINARY), so every byte value passes in either
// direction and the client leaves the screen to the door. Every other option
// is refused. Commands are stripped from the input, CR NUL and CR LF from
// the client become CR, and 0xFF in the output goes out doubled.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdio>

// libtelnet.h uses size_t and va_list without including their headers.
using std::size_t;
#include <libtelnet.h>

#include <string>
#include <string_view>

namespace platform {

class TelnetCodec {
 public:
  // Wire bytes for the peer are appended to *wire; data from the peer to
  // *data. Both stay owned by the caller and must outlive the codec.
  TelnetCodec(std::string* wire, std::string* data);
  ~TelnetCodec();
  TelnetCodec(const TelnetCodec&) = delete;
  TelnetCodec& operator=(const TelnetCodec&) = delete;

  void Start();                          // sends the door's own requests
  void Receive(std::string_view bytes);  // bytes from the peer
  void Send(std::string_view bytes);     // door data to the peer
  // Data from the peer goes to *data from now on (the negotiation's state stays).
  void SetData(std::string* data) { data_ = data; }
  // The wire size of the data: each 0xFF counts twice.
  static std::size_t WireSize(std::string_view bytes);

 private:
  static void OnEvent(telnet_t* t, telnet_event_t* ev, void* self);
  void Data(const char* p, std::size_t n);

  telnet_t* telnet_ = nullptr;
  std::string* wire_;
  std::string* data_;
  bool after_cr_ = false;  // the last data byte was CR
};

}  // namespace platform
