// What keys and scans do at the serial-number field, as a keyboard-mode barcode scanner, a
// technician and a foot pedal use it on a production line. A scan is whole from its first key
// to its Enter: no key of one scan ever starts another.
//
// While the field is free, characters go into it (the first after a read, a burn or a box
// replaces its text), and Enter reads it; Enter on a text read and unchanged since burns it.
// While it is held (a burn, work before one, a question waiting), characters collect into the
// next device's text, shown apart and never touching the field; its Enter ends that scan and
// burns nothing. When the field is free again the next device goes into it, read once its scan
// is whole, so that one Enter burns it; a scan still under way goes on in the field. Where the
// field keeps its device for another try (a failure), the next device waits apart until a burn
// succeeds. Characters that went elsewhere (a box that could not take them) lose their scan:
// everything up to its Enter is dropped, and the field says so.
//
// The start key burns the device read, as Enter on a read field does, and nothing else: not
// during a scan, a burn or a question.
#pragma once

#include <optional>
#include <string>

#include "app/main_window_view.h"
#include "programming/device_serial.h"
#include "programming/label_rules.h"

namespace q73::app {

class ScanPath {
 public:
  explicit ScanPath(MainWindowView& view) : view_(view) {}

  // Whether the row shows at all (serial= is not off), and the rules a text is read by.
  void Start(bool active, programming::LabelRules rules);
  bool active() const { return active_; }

  // A typed character; whether the field, which has the focus, may take it itself (otherwise it
  // was put where it belongs here, or dropped).
  bool Character(const std::string& character, bool focusInField);
  enum class EnterMeans { kNothing, kRead, kBurn, kLost };
  // The Enter that ends a scan, or a technician's. kRead: read the field (Read); kBurn: burn what
  // it read; kLost: a scan that lost characters was dropped (the field says so).
  EnterMeans Enter();
  // The start key: whether to burn the device read.
  bool StartKey() const;
  // Characters typed into a box that could not take them, and the Enter that closed it: the scan
  // they belong to is dropped up to that Enter.
  void Lost(bool enter);

  // The field belongs to a burn, to work or to a question: scans go to the next device.
  void Hold();
  // The field is free again; the next device comes into it when nextComes, else it waits apart.
  void Release(bool nextComes);
  bool held() const { return held_; }

  // Reads the field by the rules: its parts beside it, or in red why not.
  programming::SerialReading Read();
  // The device read from the field and not changed since, if any.
  std::optional<programming::DeviceSerial> DeviceRead();
  // A burn of serial has succeeded: the field is emptied for the next device, the last in sight.
  void Burnt(const std::string& serial);
  // The next character starts a new text; the field has the focus with its text selected.
  void Ready();
  // The lot of the last device read with one; lot, until one is read.
  const std::string& lastLot() const { return lastLot_; }
  void RememberLot(const std::string& lot) {
    if (lastLot_.empty()) {
      lastLot_ = lot;
    }
  }

 private:
  void ShowNext();
  // Whether a scan of the next device is under way (its Enter not yet come).
  bool NextUnderWay() const { return !next_.empty() && !nextWhole_; }

  MainWindowView& view_;
  bool active_ = false;
  programming::LabelRules rules_;
  bool held_ = false;
  bool newText_ = true;    // The next character in the free field starts a new text.
  bool scanOpen_ = false;  // Characters came into the field since the last Enter.
  bool lost_ = false;      // The scan under way lost characters.
  std::string next_;       // The next device's text, typed while the field was held.
  bool nextWhole_ = false;
  bool nextLost_ = false;  // Shown instead of the next device: its scan was not whole.
  struct Reading {
    std::string text;
    std::optional<programming::DeviceSerial> device;
  };
  std::optional<Reading> lastRead_;
  std::string lastLot_;
};

}  // namespace q73::app
