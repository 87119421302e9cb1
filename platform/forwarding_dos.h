// A Dos that hands every call to another one: the base of the Dos services
// that change a few calls of a machine and keep the rest (the dry run of
// tvtag --check, a test's clock that moves on every reading).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/services.h"

namespace platform {

// Passes calls unchanged to the Dos given at construction and returns its answers, so a derived
// class overrides just the calls it changes. It keeps no state but the reference to that Dos.
// Control goes one way: once a call is forwarded, whatever the Dos underneath calls on itself runs
// its own methods and not the overrides of the derived class. Calls that must change together
// therefore have to be overridden together.
class ForwardingDos : public Dos {
 public:
  explicit ForwardingDos(Dos& under) : under_(under) {}

  // The register call is handed over whole, so it does not pass through an overridden Open or
  // Write here.
  void Int21(Regs& r) override { under_.Int21(r); }
  std::uint16_t Open(std::string_view name, std::uint32_t flags, int& handle) override {
    return under_.Open(name, flags, handle);
  }
  // Handles pass through untranslated. A derived class that hands out its own must keep them apart
  // from those underneath and catch them in each method that takes a handle, as DryRunDos does.
  std::uint16_t Read(int handle, void* buf, std::size_t n, std::size_t& got) override {
    return under_.Read(handle, buf, n, got);
  }
  std::uint16_t Write(int handle, const void* buf, std::size_t n, std::size_t& put) override {
    return under_.Write(handle, buf, n, put);
  }
  std::uint16_t Seek(int handle, std::int64_t offset, SeekFrom from, std::int64_t& pos) override {
    return under_.Seek(handle, offset, from, pos);
  }
  std::uint16_t Truncate(int handle) override { return under_.Truncate(handle); }
  std::uint16_t Close(int handle) override { return under_.Close(handle); }
  std::uint16_t Commit(int handle) override { return under_.Commit(handle); }
  std::uint16_t LockFile(int handle, bool lock) override { return under_.LockFile(handle, lock); }
  std::uint16_t SameFile(int handle, std::string_view name, bool& same) override {
    return under_.SameFile(handle, name, same);
  }
  // Does not go through this object's Open, which is why DryRunDos overrides it as well.
  std::uint16_t CreateStandIn(std::string_view of, std::string_view name, int& handle) override {
    return under_.CreateStandIn(of, name, handle);
  }
  std::uint16_t Rename(std::string_view from, std::string_view to) override {
    return under_.Rename(from, to);
  }
  std::uint16_t Delete(std::string_view name) override { return under_.Delete(name); }
  std::uint16_t FindFirst(std::string_view pattern, std::uint8_t attr_mask,
                          DirEntry& found) override {
    return under_.FindFirst(pattern, attr_mask, found);
  }
  std::uint8_t CurrentDrive() override { return under_.CurrentDrive(); }
  void SelectDrive(std::uint8_t drive) override { under_.SelectDrive(drive); }
  std::uint16_t CurrentDir(std::uint8_t drive, std::string& dir) override {
    return under_.CurrentDir(drive, dir);
  }
  std::uint16_t ChangeDir(std::string_view dir) override { return under_.ChangeDir(dir); }
  std::uint16_t HoldCurrentDir(int& hold) override { return under_.HoldCurrentDir(hold); }
  std::uint16_t ReturnToDir(int hold) override { return under_.ReturnToDir(hold); }
  std::optional<std::string> GetEnv(std::string_view name) override { return under_.GetEnv(name); }
  std::string ProgramPath() override { return under_.ProgramPath(); }
  std::vector<std::string> Params() override { return under_.Params(); }
  void StdErrLine(std::string_view line) override { under_.StdErrLine(line); }
  std::string LinuxPath(std::string_view dos_name) override { return under_.LinuxPath(dos_name); }
  std::uint8_t EndRequested() override { return under_.EndRequested(); }
  bool LocalCallHungUp() override { return under_.LocalCallHungUp(); }
  std::uint64_t ClockSets() override { return under_.ClockSets(); }

 protected:
  // Lets an override reach the Dos underneath; calling its own method by plain name would dispatch
  // back to the override and recurse.
  Dos& under() { return under_; }

 private:
  // Not owned: the Dos underneath must outlive this object.
  Dos& under_;
};

}  // namespace platform
