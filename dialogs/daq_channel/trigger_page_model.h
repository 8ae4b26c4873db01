#pragma once
// The Edit DAQ Channel dialog's trigger page (mode 6) without its window: the trigger kinds its
// Type choice offers, which controls each kind enables, the extra gaps of a crank wheel, the
// previews' wheel type word, the TDC offset text and the OK check with its write-back into the
// DAQStructure's trigger fields.
//
// Kinds: 1 none; 3, 4, 10 and 11 take the trigger from the gaps of the clock's own wheel (no
// device, terminal or edge of their own, one extra gap allowed); 2, 5 to 9 and 12 are a signal
// of their own on a device terminal with an edge. A stored kind that the list does not offer
// gets an entry of its own, so that an OK without a change keeps it.
//
// Plain data; nothing here reports. The questions and notices of OK go through `Prompts`.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "daq/daq_structure.h"
#include "util/number_fields.h"

namespace kordal::dialogs {

// The previews' wheel type word: the kind code in bits 0-15 and one extra-gap flag.
inline constexpr uint32_t kExtraSingleGapBit = 0x10000;
inline constexpr uint32_t kExtraDoubleGapBit = 0x20000;

// The Type text of a trigger kind 1-12; null outside.
const char* TriggerKindLabel(uint32_t kind);
// The kind of a Type text (untranslated); 1 for any other text.
uint32_t TriggerKindOfLabel(const std::string& label);

// Whether the clock is a trigger wheel whose teeth are interpolated.
bool InterpolatedClock(const DAQStructure& daq);

// The Type entries in order: "None", "Digital Edge", then for an interpolated clock the three
// missing-tooth kinds, "Camshaft 4-1" and "Camshaft 4+2"; "Camshaft 1st Rev", "Camshaft 2nd
// Rev"; for an interpolated clock "60-2 with Bosch Quick Start Cam". A stored kind 2-12 not
// among them is appended last.
std::vector<uint32_t> TriggerKindEntries(bool interpolated_clock, uint32_t stored_kind);

// Whether a kind's signal comes on one of the device's digital input lines rather than a PFI
// terminal: every kind but "Digital Edge" under an interpolated trigger-wheel clock.
bool TriggerUsesDigitalLines(const DAQStructure& daq, uint32_t kind);

enum class TriggerKindClass { kNone, kCrankWheel, kOwnSignal };
TriggerKindClass ClassOfTriggerKind(uint32_t kind);

// The page's enabled controls for a kind.
struct TriggerControlStates {
  bool tdc_offset = false;
  bool device = false;
  bool edge = false;
  bool gap = false;
  bool channel = false;
};
TriggerControlStates TriggerStatesFor(uint32_t kind, uint32_t resolution);
// Whether OK stores the TDC offset: not for kind 1 unless the clock has one pulse per turn.
bool StoresTDCOffset(uint32_t kind, uint32_t resolution);

// The Additional Missing Teeth index of the stored flags: 1 double, 2 single, 0 none.
int StoredGapIndex(const DAQStructure& daq);
// The kind with the gap index's flag (1 double, 2 single).
uint32_t WheelWordOf(uint32_t kind, int gap_index);
// A kind plus the stored single-gap flag, else the stored double-gap flag.
uint32_t WithStoredGap(uint32_t kind, const DAQStructure& daq);
// The trigger's stored word: its kind with the stored gap.
uint32_t StoredTriggerWord(const DAQStructure& daq);

// The TDC Offset field, named `label`: degrees from 0 to 360 as the trigger's float holds them.
kordal::util::NumberField TDCOffsetField(const std::string& label);
// The trigger's TDC offset as the field shows it in the user's locale: the shortest text that
// reads back as the stored float ("90", "12.5", or "12,5" where a comma is the separator).
std::string TDCOffsetShown(float offset);
// The angle of a TDC offset text the field takes, for the previews; none for any other text
// (which OK refuses).
std::optional<float> TypedTDCOffset(const std::string& text);

// The questions and notices of an OK check (message boxes captioned "KordalRT").
struct Prompts {
  std::function<void(const std::string&)> warn;    // a failed check
  std::function<bool(const std::string&)> ask;     // a Yes/No question; No fails
  std::function<void(const std::string&)> inform;  // a notice after the write-back
  // A typed number refused (the text names the field and the text): its box, then the page's
  // number field focused; `warn` where none is given.
  std::function<void(const std::string&)> refuse;
  kordal::util::TranslateText translate;  // the user's language for field names; none: as written
};
// Shows a refusal through `refuse`, or `warn` where there is none.
void RefuseNumber(const Prompts& prompts, const std::string& refusal);

// What the trigger page's controls hold at OK.
struct TriggerPageValues {
  uint32_t kind = 1;
  bool has_device = false;
  uint32_t device_serial = 0;
  int channel = -1;  // selection, -1 none
  std::string channel_text;
  int edge = -1;  // 0 "Rising", 1 "Falling", -1 none
  int gap_index = 0;
  std::string tdc_text;
};

// The OK check: for own-signal kinds the first missing device, channel or edge, then the
// question about an edge unlike the clock's, then (where the TDC offset is stored) a TDC text
// the TDC Offset field does not take, refused naming the field and the text. Only when every
// check passes it writes kind, terminal (the channel text up to its first blank, 255 bytes at
// most), device, edge or gap flags and the TDC offset as typed into `daq`.
bool ValidateTrigger(const TriggerPageValues& values, DAQStructure& daq, const Prompts& prompts);

// A text up to its first blank, cut to fit a 256-byte field, written and terminated.
void StoreTerminal(const std::string& text, char (&field)[256]);

}  // namespace kordal::dialogs
