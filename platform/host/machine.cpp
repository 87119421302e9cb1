#include "platform/host/machine.h"

#include <unistd.h>

#include <string>
#include <vector>

#include "platform/crt.h"
#include "platform/dosfs.h"
#include "platform/host/dos.h"
#include "platform/services.h"

namespace platform {
namespace {

// Until the terminal console exists the host console is headless: it keeps
// the cell screen and has no keys.
class HeadlessConsole : public CellConsole {
 public:
  bool KeyPressed() override { return false; }
  std::uint8_t ReadKey() override { return 0; }
  void Delay(std::uint32_t ms) override { ::usleep(ms * 1000); }
};

class NoFossil : public Fossil {
 public:
  void Int14(Regs&, const std::uint8_t*) override {}  // no driver answers
};

class HostVideo : public VideoBios {
 public:
  explicit HostVideo(CellConsole& c) : console_(c) {}
  void Int10(Regs& r) override {
    if (r.ah() == 0x0F) {
      r.set_al(3);
      r.set_ah(80);
    } else if (r.ah() == 0x1C) {
      r.set_al(0x1C);  // a VGA
    }
  }
  std::uint8_t* Memory(std::uint16_t seg, std::uint16_t off, std::size_t len) override {
    if (seg != 0xB800 || off + len > static_cast<std::size_t>(kScreenBytes)) return nullptr;
    return console_.cells() + off;
  }
  std::uint8_t InPort(std::uint16_t) override { return 0x09; }

 private:
  CellConsole& console_;
};

class HostMultiplex : public Multiplex {
 public:
  void Int2F(Regs& r) override {
    if (r.ax == 0x1680) {
      ::usleep(50 * 1000);
      r.set_al(0);
    }
  }
  void Int15(Regs&) override {}
};

std::string OwnPath(const char* argv0) {
  char buf[4096];
  ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n > 0) return std::string(buf, static_cast<std::size_t>(n));
  return argv0 ? argv0 : "";
}

}  // namespace

void InstallHost(int argc, char** argv) {
  std::vector<std::string> params;
  for (int i = 1; i < argc; ++i) params.emplace_back(argv[i]);
  static HostDos dos(DosFs::ToDosForm(OwnPath(argc > 0 ? argv[0] : nullptr)), params);
  static HeadlessConsole console;
  static NoFossil fossil;
  static HostVideo video(console);
  static HostMultiplex multiplex;
  Install(Machine{&dos, &fossil, &video, &multiplex, &console});
}

}  // namespace platform
