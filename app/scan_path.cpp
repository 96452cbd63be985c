#include "app/scan_path.h"

#include "app/texts.h"

namespace q73::app {

namespace {

// Where text may wrap: GTIN stays with its number.
constexpr std::string_view kNoBreakSpace = "\xC2\xA0";

}  // namespace

void ScanPath::Start(bool active, programming::LabelRules rules) {
  active_ = active;
  rules_ = std::move(rules);
  Ready();
}

bool ScanPath::Character(const std::string& character, bool focusInField) {
  if (!active_ || lost_) {
    return false;  // No field, or the rest of a scan that lost characters.
  }
  if (held_ || NextUnderWay()) {
    // The next device: a scan after a whole one replaces it.
    if (nextWhole_ || nextLost_) {
      next_.clear();
      nextWhole_ = false;
      nextLost_ = false;
    }
    next_ += character;
    ShowNext();
    return false;
  }
  if (!next_.empty() || nextLost_) {
    // A new scan into the free field: the device that waited apart is not the one meant now.
    next_.clear();
    nextWhole_ = nextLost_ = false;
    ShowNext();
  }
  scanOpen_ = true;
  if (newText_) {
    newText_ = false;
    lastRead_.reset();
    // The field takes the character into an empty text itself; from elsewhere it comes here.
    view_.SetSerialText(focusInField ? std::string() : character);
    return focusInField;
  }
  if (!focusInField) {
    view_.SetSerialText(view_.SerialText() + character);
  }
  return focusInField;
}

ScanPath::EnterMeans ScanPath::Enter() {
  if (!active_) {
    return EnterMeans::kNothing;
  }
  if (lost_) {
    lost_ = false;
    if (held_ || NextUnderWay() || nextLost_) {
      next_.clear();
      nextWhole_ = false;
      nextLost_ = true;
      ShowNext();
    } else {
      if (scanOpen_) {
        view_.SetSerialText("");  // Its first characters.
      }
      lastRead_.reset();
      view_.ShowSerialParts(std::string(kScanIncomplete), true);
      Ready();
    }
    return EnterMeans::kLost;
  }
  if (held_ || NextUnderWay()) {
    if (NextUnderWay()) {
      nextWhole_ = true;  // Read, and shown apart; it burns nothing.
      ShowNext();
    }
    return EnterMeans::kNothing;
  }
  scanOpen_ = false;
  return DeviceRead() ? EnterMeans::kBurn : EnterMeans::kRead;
}

bool ScanPath::StartKey() const {
  return active_ && !held_ && !scanOpen_ && !lost_ && !NextUnderWay() && lastRead_ &&
         lastRead_->device && lastRead_->text == view_.SerialText();
}

void ScanPath::Lost(bool enter) {
  if (!active_) {
    return;
  }
  if (!enter) {
    lost_ = true;
  } else if (lost_) {
    Enter();
  }
}

void ScanPath::Hold() {
  held_ = true;
  scanOpen_ = false;
}

void ScanPath::Release(bool nextComes) {
  held_ = false;
  if (next_.empty() || !nextComes) {
    Ready();  // A next scan still under way goes on apart.
    return;
  }
  const bool whole = nextWhole_;
  const std::string text = next_;
  next_.clear();
  nextWhole_ = false;
  ShowNext();
  view_.SetSerialText(text);
  lastRead_.reset();
  if (whole) {
    Read();
    Ready();
  } else {
    // The scan goes on in the field: its next character follows the text.
    newText_ = false;
    scanOpen_ = true;
  }
}

programming::SerialReading ScanPath::Read() {
  const std::string text = view_.SerialText();
  const programming::SerialReading reading = programming::ReadDeviceSerial(text, rules_);
  view_.ShowSerialParts(
      reading.device ? programming::DescribeDevice(*reading.device, kNoBreakSpace) : reading.error,
      !reading.error.empty());
  lastRead_ = Reading{text, reading.device};
  if (reading.device && !reading.device->lot.empty()) {
    lastLot_ = reading.device->lot;
  }
  return reading;
}

std::optional<programming::DeviceSerial> ScanPath::DeviceRead() {
  if (lastRead_ && lastRead_->device && lastRead_->text == view_.SerialText()) {
    return lastRead_->device;
  }
  return std::nullopt;
}

void ScanPath::Burnt(const std::string& serial) {
  view_.SetSerialText("");
  view_.ShowSerialParts(LastDeviceText(serial, true), false);
  lastRead_.reset();
}

void ScanPath::Ready() {
  if (!active_) {
    return;
  }
  newText_ = true;
  scanOpen_ = false;
  if (!held_) {
    view_.FocusSerial();
  }
}

void ScanPath::ShowNext() {
  if (nextLost_) {
    view_.ShowNextDevice(std::string(kNextDevice) + std::string(kScanIncomplete), true);
    return;
  }
  if (next_.empty()) {
    view_.ShowNextDevice("", false);
    return;
  }
  if (!nextWhole_) {
    view_.ShowNextDevice(std::string(kNextDevice) + next_ + " …", false);
    return;
  }
  const programming::SerialReading reading = programming::ReadDeviceSerial(next_, rules_);
  view_.ShowNextDevice(
      std::string(kNextDevice) + (reading.device ? programming::DescribeDevice(*reading.device)
                                                 : next_ + "(" + reading.error + ")"),
      !reading.device);
}

}  // namespace q73::app
